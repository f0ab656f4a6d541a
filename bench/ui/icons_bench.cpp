// What an icon costs: the first paint at a size rasterises it; every later paint of a cached
// icon must stay at one hash lookup and one textured rectangle.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

#include "ui/app_icon.h"
#include "ui/icons.h"
#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

void BM_RenderIconMask(benchmark::State& state) {
    const auto px = uint32_t(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(render_icon_mask(Icon::Hand, px, 1.5f));
}
BENCHMARK(BM_RenderIconMask)->Arg(18)->Arg(36);

void BM_PaintCachedIcons(benchmark::State& state) {
    HeadlessFrame frame;
    IconCache cache(std::make_shared<RecordingTextures>());
    for (auto _ : state) {
        frame.begin();
        for (int i = 0; i < ICON_COUNT; ++i) {
            paint_icon(cache, frame.list(), Icon(i), ImVec2(0, 0), ImVec2(18, 18),
                       {255, 255, 255, 255});
        }
        frame.end();
    }
    state.SetItemsProcessed(state.iterations() * ICON_COUNT);
}
BENCHMARK(BM_PaintCachedIcons);

void BM_RenderAppIcon(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(render_app_icon(uint32_t(state.range(0))));
}
BENCHMARK(BM_RenderAppIcon)->Arg(256)->Arg(1024);

}  // namespace
}  // namespace ivelorn
