// The undo snapshot: cloning a large drawing.
#include <benchmark/benchmark.h>

#include "engine/document.h"

namespace ivelorn {
namespace {

// A 20-layer 4096 x 4096 drawing with every tile present: the clone must cost pointer copies only.
void BM_DocumentClone(benchmark::State& state) {
    Document doc = document_new(4096, 4096);
    for (int i = 1; i < 20; ++i) doc.layers.push_back(layer_new(doc.next_layer_id++, "Layer"));
    const auto keys = canvas_tile_keys(doc.width, doc.height);
    for (Layer& l : doc.layers) {
        for (TileKey k : keys) layer_tile_mut(l, k.tx, k.ty).px[0] = 1;
    }
    for (auto _ : state) {
        Document copy = document_clone(doc);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["tiles"] = static_cast<double>(keys.size() * doc.layers.size());
}
BENCHMARK(BM_DocumentClone)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ivelorn
