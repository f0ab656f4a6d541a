// The frames of a gradient drag on a 3840 x 2160 drawing of six busy layers: what the main thread
// does between two pointer moves (the gradient built for the new end, the canvas's textures
// brought up to date through a texture service that copies every picture it is handed, as a
// driver does on upload), in a 1600 x 980 canvas window at the zoom that fits the drawing, at 0.6
// and at 1. Each benchmark presses, drags for 200 frames and prints the mean, the 95th percentile
// and the worst of these 201 frames (the frame time the user sees is what matters, not the mean
// alone); the frame of the release, when the gradient is written into the layer, is timed apart;
// cpu_ms is the processor time of a frame summed over every thread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/app.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/gradient.h"
#include "app/workspace/workspace.h"
#include "busy_document.h"
#if __has_include("app/workspace/gradient_preview.h")
#include "app/workspace/gradient_preview.h"
#define IVELORN_GRADIENT_PREVIEW 1
#endif

namespace ivelorn {
namespace {

constexpr ViewRect RECT{0, 52, 1600, 1032};
constexpr int FRAMES = 200;

// Keeps a copy of every picture, as a driver does with the pixels of an upload.
class CopyingTextures final : public TextureService {
  public:
    uint64_t create(const std::string&, uint32_t w, uint32_t h, const uint8_t* px) override {
        pictures_[++last_].assign(px, px + size_t(w) * h * 4);
        return last_;
    }
    void update(uint64_t id, uint32_t w, uint32_t h, const uint8_t* px) override {
        std::vector<uint8_t>& p = pictures_[id];
        p.resize(size_t(w) * h * 4);
        std::memcpy(p.data(), px, p.size());
    }
    void release(uint64_t id) override { pictures_.erase(id); }

  private:
    uint64_t last_ = 0;
    std::unordered_map<uint64_t, std::vector<uint8_t>> pictures_;
};

// One frame of the canvas: the tool's per-frame step, the live stroke's tiles marked dirty, the
// tile textures updated and the drag's preview brought up to date.
void canvas_frame(App& app, const std::shared_ptr<TextureService>& service) {
    OpenDrawing& d = *app.drawing;
    gradient_frame(app);
    CanvasInput& in = *d.canvas_input;
    if (Stroke* live = live_stroke(in.gesture)) {
        d.tile_cache->dirty.insert(live->touched.begin(), live->touched.end());
        live->touched.clear();
    }
    const Stroke* live = live_stroke(in.gesture);
    update_tile_textures(*d.tile_cache, service, d.document, live, d.view->zoom, d.document.active,
                         false);
#ifdef IVELORN_GRADIENT_PREVIEW
    update_gradient_preview(app, RECT, service);
#endif
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Processor time of the whole process (every pool thread), in milliseconds: what a frame costs
// whatever else runs on the machine.
double process_cpu_ms() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

// range(0): 0 = the zoom that fits, else zoom in hundredths; range(1): radial.
void BM_GradientDragFrame(benchmark::State& state) {
    App app;
    app.drawing = open_drawing_new(bench::busy_document(3840, 2160, 6), std::nullopt);
    workspace(app).tool = Tool::Fill;
    app.settings.fill_mode = state.range(1) ? FillMode::RadialGradient : FillMode::LinearGradient;
    OpenDrawing& d = *app.drawing;
    d.view = std::make_unique<View>(fit_view(std::nullopt, 3840, 2160, RECT));
    if (state.range(0) != 0) d.view->zoom = float(state.range(0)) / 100.0f;
    const auto service = std::make_shared<CopyingTextures>();
    canvas_frame(app, service);  // the drawing opened: every tile has its texture

    const Vec2 start{d.view->pan.x - 600.0f, d.view->pan.y - 200.0f};
    std::vector<double> frames;
    frames.reserve(FRAMES + 1);
    const double cpu_before = process_cpu_ms();
    {
        // The press and its frame, counted with the drag's frames.
        const auto t0 = std::chrono::steady_clock::now();
        ToolPress press;
        press.at = start;
        gradient_press(app, press);
        canvas_frame(app, service);
        frames.push_back(ms_since(t0));
    }
    int i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ToolDrag drag;
        drag.at = {start.x + 100.0f + 6.0f * float(i), start.y + 40.0f * std::sin(0.1f * float(i))};
        gradient_drag(app, drag);
        canvas_frame(app, service);
        frames.push_back(ms_since(t0));
        state.SetIterationTime(frames.back() / 1000.0);
        ++i;
    }
    const double cpu = process_cpu_ms() - cpu_before;
    const auto t0 = std::chrono::steady_clock::now();
    gradient_release(app, {});
    canvas_frame(app, service);
    const double release = ms_since(t0);

    double sum = 0;
    for (double f : frames) sum += f;
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    state.counters["mean_ms"] = sum / double(frames.size());
    state.counters["p95_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    state.counters["max_ms"] = sorted.back();
    state.counters["cpu_ms"] = cpu / double(frames.size());
    state.counters["release_ms"] = release;
    state.counters["zoom"] = d.view->zoom;
}
BENCHMARK(BM_GradientDragFrame)
    ->ArgsProduct({{0, 60, 100}, {0, 1}})
    ->Iterations(FRAMES)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivelorn
