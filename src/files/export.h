// Writing a drawing to a file chosen by its extension: the native document, or a flattened
// picture. Every road writes a private temporary sibling first and renames it over the target,
// so a failed export never destroys an earlier file at the path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "engine/document.h"
#include "engine/result.h"

namespace ivelorn {

// By the lower-cased extension: "ivelorn" saves the native document; "png" the flattened picture
// of the frame to flatten. Any other extension fails with "unsupported file type ." and the
// extension.
Status export_file(const Document& doc, const std::filesystem::path& path);

// Writes `bytes` to a temporary sibling of `path`, flushes it to disk and renames it over `path`.
// On failure `path` is as it was and no temporary file is left.
Status write_file_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace ivelorn
