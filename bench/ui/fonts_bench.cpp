// What a language change costs in fonts: the glyph atlas of the language's fonts, baked on a
// thread of its own as at start (a change of script bakes the same on the spot), in wall time.
#include <benchmark/benchmark.h>

#include "ui/fonts.h"

namespace ivelorn {
namespace {

void BM_BakeFonts(benchmark::State& state) {
    const auto lang = static_cast<Language>(state.range(0));
    for (auto _ : state) {
        FontsAhead ahead = bake_fonts_ahead(lang);
        benchmark::DoNotOptimize(ahead.get());
    }
}
BENCHMARK(BM_BakeFonts)
    ->Arg(int(Language::En))
    ->Arg(int(Language::Ko))
    ->Arg(int(Language::Ja))
    ->Arg(int(Language::ZhHans))
    ->Arg(int(Language::ZhHant))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivelorn
