// Strokes through the real program without a window: each one takes its undo snapshot, paints,
// commits to the layer and marks its tiles dirty (paint_stroke_points), and the canvas textures
// are brought up to date once at the end, as the QA runner's "bench" does. Beside it the same
// strokes in the engine alone, so that what the program adds is printed as a ratio in one run.
//
// BM_BusyDrawingStrokes paints 200 strokes on the shared 4096 x 4096 drawing of 10 layers and
// reports the process's peak resident memory: run it alone (--benchmark_filter) for a figure of
// its own, since the peak is the process's since it started.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "app/app.h"
#include "app/document_commands.h"
#include "app/open_drawing.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/brush.h"
#include "app/workspace/tools/tool_settings.h"
#include "busy_document.h"
#include "engine/composite.h"
#include "engine/stroke.h"
#include "engine/stroke_apply.h"

namespace ivelorn {
namespace {

rusage usage() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use;
}

// Stroke k of a set: a sine wave of 201 samples, `step` px apart along x, on row `r`.
void sine_stroke(std::vector<StrokeSample>& samples, float step, float r) {
    samples.resize(201);
    for (size_t i = 0; i < samples.size(); ++i) {
        const float fi = float(i);
        samples[i] = {step * fi + 30.0f, 30.0f * std::sin(0.2f * fi) + r, 0.8f};
    }
}

void refresh_textures(OpenDrawing& d) {
    update_tile_textures(*d.tile_cache, nullptr, d.document, nullptr, 1.0f,
                         frame_to_flatten(d.document), false);
}

// The strokes of the QA "bench" in the engine alone: no undo snapshot, no texture refresh.
void paint_in_engine(const Brush& brush, Rgb color, std::vector<StrokeSample>& samples) {
    Document doc = document_new(1600, 1200);
    for (uint64_t k = 0; k < 50; ++k) {
        sine_stroke(samples, 9.0f, float((23 * k) % 1000 + 40));
        Stroke s = stroke_new(brush, color, false, false, doc.width, doc.height);
        for (const StrokeSample& p : samples) stroke_add_point(s, p.x, p.y, p.pressure);
        stroke_finish(s);
        commit_stroke(s, doc.layers[doc.active]);
    }
    benchmark::DoNotOptimize(doc.layers[0].tiles.size());
}

struct Cost {
    double ms = 0;
    double faults = 0;
    Cost& operator+=(const Cost& o) {
        ms += o.ms;
        faults += o.faults;
        return *this;
    }
};

template <class F>
Cost cost_of(F&& f) {
    const int64_t faults = usage().ru_minflt;
    const auto start = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return {took.count(), double(usage().ru_minflt - faults)};
}

// The QA "bench": 50 strokes on a new 1600 x 1200 drawing, then one texture refresh. Beside it,
// untimed, the same strokes in the engine alone with the same brush (the brush tool's preset,
// the "engine" counters) and with the default round brush of BM_StrokeRound ("round").
void BM_ProgramStrokes(benchmark::State& state) {
    std::vector<StrokeSample> samples;
    Cost program, engine, round;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<App> app(std::in_place);
        new_document(*app, 1600, 1200);
        refresh_textures(*app->drawing);
        state.ResumeTiming();
        program += cost_of([&] {
            for (uint64_t k = 0; k < 50; ++k) {
                sine_stroke(samples, 9.0f, float((23 * k) % 1000 + 40));
                paint_stroke_points(*app, samples);
            }
            refresh_textures(*app->drawing);
        });
        state.PauseTiming();
        const Brush brush = active_brush(*app);
        const Rgb color = app->settings.color;
        app.reset();
        engine += cost_of([&] { paint_in_engine(brush, color, samples); });
        round += cost_of([&] { paint_in_engine(Brush{}, color, samples); });
        state.ResumeTiming();
    }
    const auto avg = [&](double v) {
        return benchmark::Counter(v, benchmark::Counter::kAvgIterations);
    };
    state.counters["page_faults"] = avg(program.faults);
    state.counters["engine_ms"] = avg(engine.ms);
    state.counters["engine_page_faults"] = avg(engine.faults);
    state.counters["round_ms"] = avg(round.ms);
    state.counters["x_engine"] = program.ms / engine.ms;
    state.counters["x_round"] = program.ms / round.ms;
}
BENCHMARK(BM_ProgramStrokes)->Unit(benchmark::kMillisecond);

// 200 strokes across the busy drawing, each with its texture refresh, as a painter's frames would.
void BM_BusyDrawingStrokes(benchmark::State& state) {
    const int64_t faults_before = usage().ru_minflt;
    std::vector<StrokeSample> samples;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<App> app(std::in_place);
        replace_drawing(*app, open_drawing_new(bench::busy_document(), std::nullopt));
        refresh_textures(*app->drawing);
        state.ResumeTiming();
        for (uint64_t k = 0; k < 200; ++k) {
            sine_stroke(samples, 20.0f, float((97 * k) % 4000 + 40));
            paint_stroke_points(*app, samples);
            refresh_textures(*app->drawing);
        }
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    state.counters["page_faults"] = benchmark::Counter(
        static_cast<double>(usage().ru_minflt - faults_before), benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_mib"] = double(usage().ru_maxrss) / 1024.0;
}
BENCHMARK(BM_BusyDrawingStrokes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace ivelorn
