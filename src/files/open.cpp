// open_document:
// 1. road = open_road(path): the extension's row in formats.h; a file without a row (no
//    extension included, "psb" too) takes the picture road.
// 2. Native: open_native_document; Psd: the PSD road; Picture: the picture road.
#include "files/open.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/composite.h"
#include "files/file_read.h"
#include "files/formats.h"
#include "files/native_document.h"
#include "files/png_decode.h"

namespace ivelorn {

namespace {

// Pictures and PSD files are read whole, within their cap; folders, FIFOs and devices are refused.
Result<std::vector<uint8_t>> read_whole_file(const std::filesystem::path& path,
                                             ReadLimit limit = PICTURE_READ_LIMIT) {
    return read_file_bounded(path, limit);
}

// The PSD reader is not part of this program yet: every file gets the answer of a file it
// cannot read.
Result<Document> open_psd(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return bytes.error();
    if (bytes->size() < 4) return Error{"unexpected end of PSD data", {}};
    return Error{"not a PSD file", {}};
}

// The picture decoders are not part of this program yet: a readable file is a picture whose
// format could not be determined.
Result<Document> open_picture(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return bytes.error().wrap("read " + path.string());
    return Error{"The image format could not be determined", {}};
}

bool is_png(const std::vector<uint8_t>& bytes) {
    static constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= 8 && std::equal(PNG_SIGNATURE, PNG_SIGNATURE + 8, bytes.begin());
}

}  // namespace

Result<Document> open_document(const std::filesystem::path& path) {
    switch (open_road(path)) {
        case OpenRoad::Native:
            return open_native_document(path);
        case OpenRoad::Psd:
            return open_psd(path);
        case OpenRoad::Picture:
            break;
    }
    return open_picture(path);
}

Result<RgbaImage> load_dropped_picture(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return bytes.error();
    if (is_png(*bytes)) return decode_png(*bytes, LAYER_PICTURE_LIMIT);
    Result<Document> doc = open_document(path);
    if (!doc) return doc.error();
    return flatten_document(*doc, frame_to_flatten(*doc));
}

}  // namespace ivelorn
