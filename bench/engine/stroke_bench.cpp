// The painting workloads, each stroke laid down from pointer samples and committed to the layer as
// a user painting with the pen would: 50 sine-wave strokes of 201 samples across a 1600 x 1200
// drawing, and the golden tests' recorded pen stroke (tests/data/stroke_samples.txt) on its own
// canvas, so that the benchmark and the golden checksums paint the same input.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "engine/brush.h"
#include "engine/document.h"
#include "engine/parallel.h"
#include "engine/stroke.h"
#include "engine/stroke_apply.h"
#include "engine/stroke_samples_test_util.h"

namespace ivelorn {
namespace {

// Strokes as pointer samples on a width x height canvas.
struct Workload {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::vector<StrokeSample>> strokes;
};

// Fifty sine waves across a 1600 x 1200 canvas, `step` px apart along x, at one pressure.
Workload sine_workload(float step, float pressure) {
    Workload out{1600, 1200, {}};
    for (int k = 0; k < 50; ++k) {
        std::vector<StrokeSample>& path = out.strokes.emplace_back();
        const float r = static_cast<float>((23 * k) % 1000 + 40);
        for (int i = 0; i <= 200; ++i) {
            const float fi = static_cast<float>(i);
            path.push_back({step * fi + 30.0f, 30.0f * std::sin(0.2f * fi) + r, pressure});
        }
    }
    return out;
}

const Workload& sine_strokes() {
    static const Workload w = sine_workload(9.0f, 0.8f);
    return w;
}

// The same sine waves at full pressure, squeezed to lie inside the canvas with room for a 12 px
// dab, so that every dab touches the canvas.
const Workload& sine_strokes_inside() {
    static const Workload w = sine_workload(7.5f, 1.0f);
    return w;
}

// Whether every sample lies at least `margin` px inside the canvas. Dabs are laid on the segments
// between (smoothed) samples, so they all lie inside too: a stroke of such samples lays no dab
// off the canvas, and its dab count is the count of dabs that touch it.
bool samples_inside(const Workload& work, float margin) {
    for (const std::vector<StrokeSample>& path : work.strokes) {
        for (const StrokeSample& p : path) {
            if (p.x < margin || p.y < margin || p.x > static_cast<float>(work.width) - margin ||
                p.y > static_cast<float>(work.height) - margin) {
                return false;
            }
        }
    }
    return true;
}

const Workload& recorded_stroke() {
    static const Workload w{
        test::STROKE_SAMPLES_WIDTH, test::STROKE_SAMPLES_HEIGHT, {test::load_stroke_samples()}};
    return w;
}

Brush preset(std::string_view name) {
    for (const Brush& b : default_brushes()) {
        if (b.name == name) return b;
    }
    return Brush{};  // "Round"
}

void add_points(Stroke& s, const std::vector<StrokeSample>& path) {
    for (const StrokeSample& p : path) stroke_add_point(s, p.x, p.y, p.pressure);
    stroke_finish(s);
}

// Page faults of this process so far that the kernel served without reading a file.
int64_t minor_faults() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_minflt;
}

void paint_strokes(benchmark::State& state, const Workload& work, const Brush& brush,
                   Symmetry symmetry) {
    if (work.strokes.front().empty()) return state.SkipWithError("no stroke samples");
    const int64_t faults_before = minor_faults();
    uint64_t dabs = 0;
    uint64_t footprints = 0;
    for (auto _ : state) {
        Document doc = document_new(work.width, work.height);
        with_thread_count(1, [&] {
            for (const std::vector<StrokeSample>& path : work.strokes) {
                Stroke s = stroke_new(brush, {20, 40, 200}, false, false, doc.width, doc.height);
                s.symmetry = symmetry;
                add_points(s, path);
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
    state.counters["page_faults"] = benchmark::Counter(
        static_cast<double>(minor_faults() - faults_before), benchmark::Counter::kAvgIterations);
}

// Dab stamping alone, on the same paths: one stroke keeps its (warm) coverage tiles while every
// path starts afresh, so the figure is the stamping rate without tile allocation or commit.
void stamp_only(benchmark::State& state, const Workload& work, const Brush& brush,
                Symmetry symmetry) {
    Stroke s = stroke_new(brush, {20, 40, 200}, false, false, work.width, work.height);
    s.symmetry = symmetry;
    uint64_t dabs = 0;
    for (auto _ : state) {
        for (const std::vector<StrokeSample>& path : work.strokes) {
            s.smoothed.reset();
            s.last_raw.reset();
            s.anchor.reset();
            s.carried = s.travelled = 0.0f;
            s.samples.clear();
            const uint32_t before = s.dab_count;
            add_points(s, path);
            dabs += s.dab_count - before;
        }
        s.touched.clear();
    }
    state.counters["dabs_per_second"] =
        benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
}

void BM_StrokeInk(benchmark::State& state) {
    paint_strokes(state, sine_strokes(), preset("Ink"), {});
}
void BM_StrokeInkRadial8(benchmark::State& state) {
    paint_strokes(state, sine_strokes(), preset("Ink"), {SymmetryMode::Radial, 8});
}
void BM_StrokeSoftAirbrush(benchmark::State& state) {
    paint_strokes(state, sine_strokes(), preset("Soft airbrush"), {});
}
// The default round brush: hardness 0.8, spacing 0.1, 12 px (10.3 px at pressure 0.8). The waves
// run on past the canvas's right edge (to x = 1830), so about one dab in eight lies off it and is
// counted all the same.
void BM_StrokeRound(benchmark::State& state) {
    paint_strokes(state, sine_strokes(), Brush{}, {});
}

// The same brush at full pressure, a true 12 px dab, every dab on the canvas: dabs_per_second
// counts only dabs that touch it.
void BM_StrokeRound12(benchmark::State& state) {
    // The dab's box reaches radius + 1 px from its centre.
    if (!samples_inside(sine_strokes_inside(), Brush{}.size * 0.5f + 1.0f)) {
        return state.SkipWithError("a 12 px dab would reach past the canvas");
    }
    state.SetLabel("every dab on the canvas");
    paint_strokes(state, sine_strokes_inside(), Brush{}, {});
}

void BM_StampInk(benchmark::State& state) {
    stamp_only(state, sine_strokes(), preset("Ink"), {});
}
void BM_StampRound(benchmark::State& state) {
    stamp_only(state, sine_strokes(), Brush{}, {});
}
void BM_StampSoftAirbrush(benchmark::State& state) {
    stamp_only(state, sine_strokes(), preset("Soft airbrush"), {});
}
// Paper grain on every pixel of a 30 px dab.
void BM_StampCharcoal(benchmark::State& state) {
    stamp_only(state, sine_strokes(), preset("Charcoal"), {});
}

// The recorded stroke (160 samples, pressure 0.15 to 1) through some of the presets the golden
// tests paint it with.
void BM_RecordedInk(benchmark::State& state) {
    paint_strokes(state, recorded_stroke(), preset("Ink"), {});
}
void BM_RecordedSoftAirbrush(benchmark::State& state) {
    paint_strokes(state, recorded_stroke(), preset("Soft airbrush"), {});
}
void BM_RecordedCharcoal(benchmark::State& state) {
    paint_strokes(state, recorded_stroke(), preset("Charcoal"), {});
}
void BM_RecordedSprayRadial6(benchmark::State& state) {
    paint_strokes(state, recorded_stroke(), preset("Spray"), {SymmetryMode::Radial, 6});
}

BENCHMARK(BM_StrokeInk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeInkRadial8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeSoftAirbrush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeRound12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampInk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampSoftAirbrush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampCharcoal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordedInk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordedSoftAirbrush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordedCharcoal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordedSprayRadial6)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivelorn
