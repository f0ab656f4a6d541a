// tr runs for every text of every frame; tr_fmt for every text that carries a value.
#include <benchmark/benchmark.h>

#include "ui/i18n.h"

namespace ivelorn {
namespace {

void BM_TrEnglish(benchmark::State& state) {
    set_current_language(Language::En);
    for (auto _ : state) benchmark::DoNotOptimize(tr("Hue, saturation, brightness"));
}
BENCHMARK(BM_TrEnglish);

void BM_TrTranslated(benchmark::State& state) {
    set_current_language(Language::Ja);
    for (auto _ : state) benchmark::DoNotOptimize(tr("Hue, saturation, brightness"));
    set_current_language(Language::En);
}
BENCHMARK(BM_TrTranslated);

void BM_TrFmtTranslated(benchmark::State& state) {
    set_current_language(Language::De);
    for (auto _ : state) benchmark::DoNotOptimize(tr_fmt("Couldn't open {}: {}", "a.png", 12));
    set_current_language(Language::En);
}
BENCHMARK(BM_TrFmtTranslated);

}  // namespace
}  // namespace ivelorn
