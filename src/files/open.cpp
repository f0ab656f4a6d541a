// open_document:
// 1. road = open_road(path): the extension's row in formats.h; a file without a row (no
//    extension included, "psb" too) takes the picture road.
// 2. Native: open_native_document; Psd: the PSD road; Picture: the picture road.
#include "files/open.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/composite.h"
#include "engine/layer_ops.h"
#include "files/file_read.h"
#include "files/formats.h"
#include "files/native_document.h"
#include "files/png_decode.h"
#include "files/psd_read.h"

namespace ivelorn {

namespace {

// Pictures and PSD files are read whole, within their cap; folders, FIFOs and devices are refused.
Result<std::vector<uint8_t>> read_whole_file(const std::filesystem::path& path,
                                             ReadLimit limit = PICTURE_READ_LIMIT) {
    return read_file_bounded(path, limit);
}

// The layers keep their names, opacity, visibility and blend mode; ids are the document's own.
// Each layer's picture is let go once it is in the tiles.
Document document_from_psd(PsdDocument psd) {
    Document doc = document_new(psd.width, psd.height);
    doc.layers.clear();
    doc.paper.reset();
    for (PsdLayer& l : psd.layers) {
        Layer layer = layer_new(doc.next_layer_id++, l.name);
        layer.opacity = l.opacity;
        layer.visible = l.visible;
        layer.blend = l.blend;
        doc.layers.push_back(std::move(layer));
        set_layer_from_image(doc, doc.layers.size() - 1, *l.image, l.x, l.y);
        l.image.reset();
    }
    doc.active = doc.layers.empty() ? 0 : doc.layers.size() - 1;
    return doc;
}

Result<Document> open_psd(const std::filesystem::path& path) {
    // A file whose pixels do not fit in memory is refused, not the end of the program.
    try {
        auto bytes = read_whole_file(path);
        if (!bytes) return bytes.error();
        auto psd = read_psd(*bytes);
        if (!psd) return psd.error();
        bytes->clear();
        bytes->shrink_to_fit();
        return document_from_psd(std::move(*psd));
    } catch (const std::bad_alloc&) {
        return Error{"out of memory", {}};
    }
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
