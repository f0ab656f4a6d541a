// Reading one picture file as a straight-alpha RGBA8 image, upright. Two roads, by extension:
// heic, heif, hif and avif go to libheif (which turns the picture by its container's transforms
// and, like a system codec, reads any other content by the second road); every other file is
// recognised by its first bytes and decoded by the picture decoders, turned by its EXIF
// orientation. Used to open a picture as a document, for dropped pictures and reference images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "engine/image.h"
#include "engine/result.h"

namespace ivelorn {

// The picture of the file, or the error: "read {path}" when it cannot be read (the system's error
// as its cause), "The image format could not be determined", "The image format {} is not
// supported", "Memory limit exceeded" past 512 MiB of pixels, or the decoder's message.
Result<RgbaImage> load_image_file(const std::filesystem::path& path);

// The second road over bytes in memory.
Result<RgbaImage> load_image_bytes(std::span<const uint8_t> bytes);

// The first road over bytes in memory: HEIF content through libheif, anything else as
// load_image_bytes.
Result<RgbaImage> load_heif_bytes(std::span<const uint8_t> bytes);

// True when the path's extension (lower-cased) is one of the HEIF road's.
bool is_heif_path(const std::filesystem::path& path);

}  // namespace ivelorn
