// Opening a file as a new Document, by its extension: "ivelorn" is the native document, "psd" a
// PSD file, anything else a picture that becomes a one-layer document.
#pragma once

#include <filesystem>

#include "engine/document.h"
#include "engine/result.h"

namespace ivelorn {

// A new, independent Document from the file, or the error that ends the open. Nothing of the file
// stays in memory or open after it returns.
Result<Document> open_document(const std::filesystem::path& path);

}  // namespace ivelorn
