// The native document (.ivelorn): a ZIP archive of canvas.json, one PNG per layer that has tiles
// and a small preview.png. Saving goes through write_durably (durable_write.h) with a temporary
// sibling private to the save; opening reads canvas.json and the layer pictures back into a new
// Document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "engine/document.h"
#include "engine/result.h"

namespace ivelorn {

// Bounds on what reading trusts a file with.
inline constexpr uint64_t CANVAS_JSON_LIMIT = uint64_t{64} << 20;
// A layer picture never needs more than an uncompressed PNG of the largest canvas: filter bytes,
// stored-block and chunk overhead included, well under 1 GiB + 16 MiB.
inline constexpr uint64_t LAYER_ENTRY_LIMIT = (uint64_t{1} << 30) + (uint64_t{16} << 20);

// The layer pictures of a save, in layer order: none for a layer without tiles, else the PNG of
// the layer as layer_to_image renders it. Encoded in parallel on the shared pool; the first error
// met is the result.
Result<std::vector<std::optional<std::vector<uint8_t>>>> encode_layers_png(const Document& doc);

// The preview picture: the frame to flatten, box-reduced to fit within 512 x 512, as PNG bytes.
Result<std::vector<uint8_t>> encode_preview_png(const Document& doc);

// Saves `doc` to `path`. Success means the target holds the complete new archive on disk;
// failure means the target is as it was.
Status save_document(const Document& doc, const std::filesystem::path& path);

// Opens a native document from a file, or from archive bytes in memory.
Result<Document> open_native_document(const std::filesystem::path& path);
Result<Document> open_native_document_bytes(std::span<const uint8_t> bytes);

}  // namespace ivelorn
