// The layers sheet's frames, with the toolkit headless and the textures going to a recorder, so
// the figures are the panel's own work:
// - right after a stroke, on a 4096 x 4096 drawing of 100 layers: only the stroked layer's
//   thumbnail should be made again;
// - a frame of a drawing of 10, 10^4 and 10^6 empty layers: only the rows in view are laid out,
//   so the three cost the same.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

#include "app/app.h"
#include "app/workspace/layers_panel.h"
#include "app/workspace/panel_state.h"
#include "app/workspace/workspace.h"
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

// The toolkit's context for the life of the value, with a window's size and the renderer's
// abilities (like the program's OpenGL renderer, it draws lists of more than 65536 vertices).
struct HeadlessToolkit {
    ImGuiContext* ctx = ImGui::CreateContext();
    HeadlessToolkit() {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 820);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        unsigned char* font = nullptr;
        int fw = 0, fh = 0;
        io.Fonts->GetTexDataAsRGBA32(&font, &fw, &fh);
    }
    ~HeadlessToolkit() { ImGui::DestroyContext(ctx); }
    HeadlessToolkit(const HeadlessToolkit&) = delete;
    HeadlessToolkit& operator=(const HeadlessToolkit&) = delete;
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
    const HeadlessToolkit toolkit;

    App app = drawing_of_many_layers();
    auto textures = std::make_shared<CountingTextures>();
    workspace(app).panels = std::make_shared<PanelState>(textures);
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
    workspace(app).panels.reset();
}
BENCHMARK(BM_LayersPanelFrameAfterStroke)->Unit(benchmark::kMillisecond);

App drawing_of_empty_layers(size_t count) {
    Document doc = document_new(2048, 2048);
    doc.layers.clear();
    doc.layers.reserve(count);
    for (size_t i = 0; i < count; ++i)
        doc.layers.push_back(layer_new(doc.next_layer_id++, "Layer " + std::to_string(i + 1)));
    doc.active = count - 1;
    App app;
    app.drawing = open_drawing_new(std::move(doc), std::nullopt);
    return app;
}

void BM_LayersPanelFrame(benchmark::State& state) {
    const HeadlessToolkit toolkit;

    App app = drawing_of_empty_layers(size_t(state.range(0)));
    auto textures = std::make_shared<CountingTextures>();
    workspace(app).panels = std::make_shared<PanelState>(textures);
    panel_frame(app);  // the thumbnails of the rows in view made once
    for (auto _ : state) panel_frame(app);
    state.counters["textures"] = double(textures->made);
    workspace(app).panels.reset();
}
BENCHMARK(BM_LayersPanelFrame)->Arg(10)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ivelorn
