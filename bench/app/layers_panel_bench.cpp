// The frame that draws the layers sheet right after a stroke, on a 4096 x 4096 drawing of 100
// layers: only the stroked layer's thumbnail should be made again. The toolkit runs headless and
// the textures go to a recorder, so the figure is the panel's own work.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

#include "app/app.h"
#include "app/workspace/layers_panel.h"
#include "app/workspace/panel_state.h"
#include "engine/layer_ops.h"
#include "ui/texture_service.h"

namespace ivelorn {
namespace {

constexpr int LAYERS = 100;

// Counts the textures made and keeps nothing.
class CountingTextures final : public TextureService {
  public:
    uint64_t made = 0;
    uint64_t create(const std::string&, uint32_t, uint32_t, const uint8_t*) override {
        return ++made;
    }
    void update(uint64_t, uint32_t, uint32_t, const uint8_t*) override {}
    void release(uint64_t) override {}
};

App drawing_of_many_layers() {
    Document doc = document_new(4096, 4096);
    for (int i = 1; i < LAYERS; ++i) add_layer(doc, unique_layer_name(doc.layers));
    for (size_t l = 0; l < doc.layers.size(); ++l) {
        // A few painted tiles per layer, spread over the canvas.
        for (int32_t k = 0; k < 8; ++k) {
            layer_tile_mut(doc.layers[l], int32_t((l + 3 * size_t(k)) % 16), k * 2)
                .px.fill(uint8_t(40 + l));
        }
    }
    App app;
    app.drawing = open_drawing_new(std::move(doc), std::nullopt);
    return app;
}

void panel_frame(App& app) {
    drop_undrawn_pictures(app);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(320, 0));
    ImGui::Begin("sheet", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    layers_panel_at(app, 320.0f, 1.0);
    ImGui::End();
    ImGui::Render();
}

void BM_LayersPanelFrameAfterStroke(benchmark::State& state) {
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 820);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* font = nullptr;
    int fw = 0, fh = 0;
    io.Fonts->GetTexDataAsRGBA32(&font, &fw, &fh);

    App app = drawing_of_many_layers();
    auto textures = std::make_shared<CountingTextures>();
    app.panels = std::make_shared<PanelState>(textures);
    OpenDrawing& d = *app.drawing;
    panel_frame(app);  // every thumbnail made once
    const uint64_t first = textures->made;
    uint8_t shade = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A stroke on the active layer, committed as an edit.
        begin_edit(d);
        layer_tile_mut(d.document.layers[d.document.active], 5, 5).px.fill(++shade);
        commit_edit(d, {{5, 5}});
        state.ResumeTiming();
        panel_frame(app);
    }
    state.counters["thumbnails_made"] =
        benchmark::Counter(double(textures->made - first), benchmark::Counter::kAvgIterations);
    app.panels.reset();
    ImGui::DestroyContext(ctx);
}
BENCHMARK(BM_LayersPanelFrameAfterStroke)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivelorn
