// Feeds arbitrary bytes to the settings.json and canvas.json readers. Whatever they accept must
// be written back to text that reads as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/canvas_meta.h"
#include "files/settings.h"

using namespace ivelorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto s = read_settings(text)) {
        const std::string written = settings_json(*s);
        auto again = read_settings(written);
        if (!again || !(*again == *s) || settings_json(*again) != written) std::abort();
    }

    if (auto m = read_meta(text)) {
        const std::string written = write_meta(*m);
        auto again = read_meta(written);
        if (!again || !(*again == *m) || write_meta(*again) != written) std::abort();
    } else if (m.error().message.empty()) {
        std::abort();
    }
    return 0;
}
