// export_file:
// 1. road = export_road(path): the extension's row in formats.h.
// 2. Native: save_document.
// 3. Png: flatten the frame to flatten, encode it, write_file_replacing.
// 4. Unsupported (no writer yet, or no row): "unsupported file type ." followed by the extension.
#include "files/export.h"

#include <new>
#include <string>

#include "engine/composite.h"
#include "files/durable_write.h"
#include "files/file_extension.h"
#include "files/formats.h"
#include "files/native_document.h"
#include "files/png_encode.h"

namespace ivelorn {
namespace {

Status export_png(const Document& doc, const std::filesystem::path& path) {
    std::vector<uint8_t> png;
    try {
        auto encoded = encode_png(flatten_document(doc, frame_to_flatten(doc)));
        if (!encoded) return encoded.error();
        png = std::move(*encoded);
    } catch (const std::bad_alloc&) {
        return Error{"out of memory", {}};
    }
    return write_file_replacing(path, png);
}

}  // namespace

Status write_file_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    const DurableWrite how{path, save_temp_path(path), 0666, AfterFailedRename::RemoveTemporary};
    return write_durably(how, [&](int fd) { return write_fully(fd, bytes.data(), bytes.size()); });
}

Status export_file(const Document& doc, const std::filesystem::path& path) {
    switch (export_road(path)) {
        case ExportRoad::Native:
            return save_document(doc, path);
        case ExportRoad::Png:
            return export_png(doc, path);
        case ExportRoad::Unsupported:
            break;
    }
    return Error{"unsupported file type ." + file_extension_lower(path), {}};
}

}  // namespace ivelorn
