// Reads arbitrary bytes as a PSD or PSB file: the header, the layer records, the tagged blocks,
// every channel compression and the budgets that hold a hostile file to bounded memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "files/psd_read.h"
#include "os/logging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The warnings of damaged channels would only slow the run down.
    static const bool quiet = [] {
        ivelorn::os::log_target("tesmun_core::psd_import").set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;
    auto doc = ivelorn::read_psd(std::span<const uint8_t>(data, size));
    if (doc.ok()) {
        // A document that was read is well formed: layers with pictures of their stated size.
        if (doc->layers.empty() || doc->active != doc->layers.size() - 1) __builtin_trap();
        for (const ivelorn::PsdLayer& l : doc->layers) {
            if (!l.image ||
                l.image->pixels.size() != size_t{l.image->width} * l.image->height * 4) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
