// The painting workload: 50 strokes of 201 samples across a 1600 x 1200 drawing, each laid down
// from pointer samples and committed to the layer, as a user painting with the pen would.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string_view>

#include "engine/brush.h"
#include "engine/document.h"
#include "engine/parallel.h"
#include "engine/stroke.h"
#include "engine/stroke_apply.h"

namespace ivelorn {
namespace {

Brush preset(std::string_view name) {
    for (const Brush& b : default_brushes()) {
        if (b.name == name) return b;
    }
    return Brush{};  // "Round"
}

void paint_strokes(benchmark::State& state, const Brush& brush, Symmetry symmetry) {
    uint64_t dabs = 0;
    uint64_t footprints = 0;
    for (auto _ : state) {
        Document doc = document_new(1600, 1200);
        with_thread_count(1, [&] {
            for (int k = 0; k < 50; ++k) {
                Stroke s = stroke_new(brush, {20, 40, 200}, false, false, doc.width, doc.height);
                s.symmetry = symmetry;
                const float r = static_cast<float>((23 * k) % 1000 + 40);
                for (int i = 0; i <= 200; ++i) {
                    const float fi = static_cast<float>(i);
                    stroke_add_point(s, 9.0f * fi + 30.0f, 30.0f * std::sin(0.2f * fi) + r, 0.8f);
                }
                stroke_finish(s);
                commit_stroke(s, doc.layers[0]);
                dabs += s.dab_count;
                footprints += uint64_t{s.dab_count} * uint64_t(symmetry_copy_count(symmetry));
            }
        });
        benchmark::DoNotOptimize(doc.layers[0].tiles.size());
    }
    state.counters["dabs_per_second"] =
        benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
    state.counters["footprints_per_second"] =
        benchmark::Counter(static_cast<double>(footprints), benchmark::Counter::kIsRate);
    state.counters["dabs_per_iteration"] =
        benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kAvgIterations);
}

// Dab stamping alone, on the same paths: one stroke keeps its (warm) coverage tiles while every
// path starts afresh, so the figure is the stamping rate without tile allocation or commit.
void stamp_only(benchmark::State& state, const Brush& brush, Symmetry symmetry) {
    Stroke s = stroke_new(brush, {20, 40, 200}, false, false, 1600, 1200);
    s.symmetry = symmetry;
    uint64_t dabs = 0;
    for (auto _ : state) {
        for (int k = 0; k < 50; ++k) {
            s.smoothed.reset();
            s.last_raw.reset();
            s.anchor.reset();
            s.carried = s.travelled = 0.0f;
            s.samples.clear();
            const uint32_t before = s.dab_count;
            const float r = static_cast<float>((23 * k) % 1000 + 40);
            for (int i = 0; i <= 200; ++i) {
                const float fi = static_cast<float>(i);
                stroke_add_point(s, 9.0f * fi + 30.0f, 30.0f * std::sin(0.2f * fi) + r, 0.8f);
            }
            stroke_finish(s);
            dabs += s.dab_count - before;
        }
        s.touched.clear();
    }
    state.counters["dabs_per_second"] =
        benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
}

void BM_StrokeInk(benchmark::State& state) {
    paint_strokes(state, preset("Ink"), {});
}
void BM_StrokeInkRadial8(benchmark::State& state) {
    paint_strokes(state, preset("Ink"), {SymmetryMode::Radial, 8});
}
void BM_StrokeSoftAirbrush(benchmark::State& state) {
    paint_strokes(state, preset("Soft airbrush"), {});
}
// The default round brush: hardness 0.8, spacing 0.1, 12 px (10.3 px at pressure 0.8).
void BM_StrokeRound(benchmark::State& state) {
    paint_strokes(state, Brush{}, {});
}

void BM_StampInk(benchmark::State& state) {
    stamp_only(state, preset("Ink"), {});
}
void BM_StampRound(benchmark::State& state) {
    stamp_only(state, Brush{}, {});
}
void BM_StampSoftAirbrush(benchmark::State& state) {
    stamp_only(state, preset("Soft airbrush"), {});
}
// Paper grain on every pixel of a 30 px dab.
void BM_StampCharcoal(benchmark::State& state) {
    stamp_only(state, preset("Charcoal"), {});
}

BENCHMARK(BM_StrokeInk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeInkRadial8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeSoftAirbrush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampInk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampSoftAirbrush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampCharcoal)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivelorn
