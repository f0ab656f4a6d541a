// Opens arbitrary bytes as a native document held in memory: the ZIP directory, canvas.json, the
// layer PNGs and every bound on what a file may make the reader allocate.
#include <cstddef>
#include <cstdint>
#include <span>

#include "files/native_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto doc = ivelorn::open_native_document_bytes(std::span<const uint8_t>(data, size));
    if (doc.ok()) {
        // A document that opened is well formed: one layer at least, the active one inside.
        if (doc->layers.empty() || doc->active >= doc->layers.size()) __builtin_trap();
    }
    return 0;
}
