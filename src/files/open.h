// Opening a file as a new Document, by the road its extension's row in formats.h names: the
// native document, a PSD file, or (any other file) a picture that becomes a one-layer document.
// Also the decoding of a picture dropped on an open drawing, which becomes a layer.
#pragma once

#include <filesystem>

#include "engine/document.h"
#include "engine/image.h"
#include "engine/result.h"

namespace ivelorn {

// A new, independent Document from the file, or the error that ends the open. Nothing of the file
// stays in memory or open after it returns.
Result<Document> open_document(const std::filesystem::path& path);

// A dropped picture as straight RGBA: load_image_file's picture, whatever the extension.
Result<RgbaImage> load_dropped_picture(const std::filesystem::path& path);

}  // namespace ivelorn
