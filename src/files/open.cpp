// open_document:
// 1. road = open_road(path): the extension's row in formats.h; a file without a row (no
//    extension included, "psb" too) takes the picture road.
// 2. Native: open_native_document; Psd: the PSD road; Picture: load_image_file, then one layer
//    named after the file stem, with white paper only under an opaque picture.
#include "files/open.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/layer_ops.h"
#include "files/file_extension.h"
#include "files/formats.h"
#include "files/native_document.h"
#include "files/picture_import.h"

namespace ivelorn {

Result<std::vector<uint8_t>> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{std::strerror(errno), {}};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) return Error{std::strerror(errno), {}};
    return bytes;
}

namespace {

// The PSD reader is not part of this program yet: every file gets the answer of a file it
// cannot read.
Result<Document> open_psd(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return bytes.error();
    if (bytes->size() < 4) return Error{"unexpected end of PSD data", {}};
    return Error{"not a PSD file", {}};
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
    const std::vector<uint8_t>& px = picture->pixels;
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
