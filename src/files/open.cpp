// open_document:
// 1. road = open_road(path): the extension's row in formats.h ("psd" and "psb" the PSD road); a
//    file without a row (no extension included) takes the picture road.
// 2. Native: open_native_document; Psd: the PSD road; Picture: load_image_file, then one layer
//    named after the file stem, with white paper only under an opaque picture.
#include "files/open.h"

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/layer_ops.h"
#include "files/file_extension.h"
#include "files/file_read.h"
#include "files/formats.h"
#include "files/native_document.h"
#include "files/picture_import.h"
#include "files/psd_read.h"
#include "os/memory.h"

namespace ivelorn {

namespace {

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

// Where the merged image of the PSD file begins: after the colour mode data, the image resources
// and the layer and mask information, each length read where the one before it ends. None when
// the file ends first (read_psd then says what is missing).
std::optional<uint64_t> psd_merged_at(const FileStart& start, bool psb) {
    uint64_t at = PSD_HEADER_BYTES;
    for (const size_t n : {size_t{4}, size_t{4}, size_t{psb ? 8u : 4u}}) {
        auto field = read_file_at(start, at, n);
        if (!field || field->size() < n) return std::nullopt;
        uint64_t length = 0;
        for (const uint8_t b : *field) length = length << 8 | b;
        if (length > UINT64_MAX - at - n) return std::nullopt;
        at += n + length;
    }
    return at;
}

// The header is checked before the rest of the file is read, and the read ends where the merged
// image the header declares must end. The decoded pixels and the tiles they become share what
// memory is left once the file is in, a quarter kept back for the rest of the program (as the
// native reader keeps it).
Result<Document> open_psd(const std::filesystem::path& path) {
    // A file whose pixels do not fit in memory is refused, not the end of the program.
    try {
        auto start = read_file_start(path, PICTURE_READ_LIMIT, PSD_HEADER_BYTES);
        if (!start) return start.error();
        auto header = read_psd_header(start->head);
        if (!header) return header.error();
        uint64_t stop_at = UINT64_MAX;
        if (auto merged = psd_merged_at(*start, header->psb)) {
            const uint64_t bound = psd_merged_bound(*header);
            if (*merged <= UINT64_MAX - bound) stop_at = *merged + bound;
        }
        auto bytes = read_file_rest(std::move(*start), stop_at);
        if (!bytes) return bytes.error();
        PsdLimits limits;
        limits.total_bytes = os::memory_available_bytes() / 4 * 3;
        auto psd = read_psd(*bytes, limits);
        if (!psd) return psd.error();
        bytes->clear();
        bytes->shrink_to_fit();
        return document_from_psd(std::move(*psd));
    } catch (const std::bad_alloc&) {
        return Error{"out of memory", {}};
    }
}

// The layer of an opened picture is named after the file's stem, or "Image" when the stem is not
// valid UTF-8.
std::string picture_layer_name(const std::filesystem::path& path) {
    const std::string stem = path.filename().stem().string();
    return is_valid_utf8(stem) ? stem : "Image";
}

// One layer holding the picture at the top-left corner; white paper only when every pixel of
// the picture is opaque.
Result<Document> open_picture(const std::filesystem::path& path) {
    Result<RgbaImage> picture = load_image_file(path);
    if (!picture) return picture.error();
    Document doc = document_new(picture->width, picture->height);
    const PictureBytes& px = picture->pixels;
    for (size_t i = 3; i < px.size(); i += 4) {
        if (px[i] != 255) {
            doc.paper.reset();
            break;
        }
    }
    doc.layers[0].name = picture_layer_name(path);
    set_layer_from_image(doc, 0, *picture, 0, 0);
    return doc;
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
    return load_image_file(path);
}

}  // namespace ivelorn
