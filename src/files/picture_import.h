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
#include "files/decoders/decoded_picture.h"
#include "files/file_read.h"

namespace ivelorn {

// How much of a file is read and how much pixel memory its picture may take.
struct PictureLimits {
    ReadLimit read = PICTURE_READ_LIMIT;
    uint64_t memory = PICTURE_MEMORY_LIMIT;
};

// The picture of the file, or the error: "read {path}" when it cannot be read (the system's error
// as its cause, the read limit's message for a file past it), "The image format could not be
// determined", "The image format {} is not supported", "Memory limit exceeded" past the limit's
// pixel memory (512 MiB unless told), or the decoder's message.
Result<RgbaImage> load_image_file(const std::filesystem::path& path,
                                  const PictureLimits& limits = {});

// The second road over bytes in memory.
Result<RgbaImage> load_image_bytes(std::span<const uint8_t> bytes,
                                   uint64_t memory_limit = PICTURE_MEMORY_LIMIT);

// The first road over bytes in memory: HEIF content through libheif, anything else as
// load_image_bytes.
Result<RgbaImage> load_heif_bytes(std::span<const uint8_t> bytes,
                                  uint64_t memory_limit = PICTURE_MEMORY_LIMIT);

}  // namespace ivelorn
