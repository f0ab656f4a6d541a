// Writing a drawing to a file, by the export road its extension's row in formats.h names: the
// native document, a flattened picture, an animated GIF or a layered PSD. Every road goes through
// write_durably, so a failed export never destroys an earlier file at the path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "engine/document.h"
#include "engine/result.h"

namespace ivelorn {

// By the lower-cased extension: "ivelorn" saves the native document; "png", "jpg"/"jpeg" (on the
// paper, white without) and "webp" the flattened picture of the frame to flatten; "gif" the
// flip-book's frames; "psd" the layers. Any other extension fails with "unsupported file type ."
// and the extension. Every format streams into the temporary sibling that replaces the file.
Status export_file(const Document& doc, const std::filesystem::path& path);

// Writes `bytes` to `path` through a unique temporary sibling (write_durably). On failure `path`
// is as it was and no temporary file is left.
Status write_file_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace ivelorn
