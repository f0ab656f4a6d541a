// HEIF and AVIF pictures through libheif, which turns and mirrors them by their container's own
// transforms; only a picture whose container has none reports its EXIF orientation, so that no
// picture is turned twice.
#pragma once

#include <span>

#include "files/decoders/decoded_picture.h"
#include "os/child_process.h"

namespace ivelorn {

// Said when the file is not one libheif can read.
inline constexpr const char* HEIF_UNREADABLE =
    "This file can't be read as a HEIF or AVIF picture: it is damaged, or it uses a feature "
    "libheif doesn't support.";
// Said when no decoder for the file's coding is installed; {} is HEVC or AV1.
inline constexpr const char* HEIF_NO_DECODER =
    "No {} decoder is available to read this file. Install libheif with its HEVC (libde265) "
    "and AV1 (dav1d) decoders.";

// True when the bytes begin like a HEIF container of any brand.
bool looks_like_heif(std::span<const uint8_t> bytes);

// libheif decodes in a child process with these allowances for a memory limit of `limit`: it may
// take 4 s and 1 s for each 8 MiB of the limit (68 s at 512 MiB, where the largest picture
// decodes in under 10 s), and hold 64 MiB and 24 bytes for each pixel (of the picture and of the
// grids and overlays it is built from: a 16-bit picture with alpha holds its decoded planes and
// their conversion at once, 16 bytes a pixel) beyond what it started with; until the picture's
// size is known, as much as for the largest picture within the limit. A small picture takes
// about 10 MiB.
inline constexpr uint64_t HEIF_CHILD_MEMORY_BASE = uint64_t{64} << 20;
inline constexpr uint64_t HEIF_CHILD_BYTES_PER_PIXEL = 24;
inline constexpr uint64_t HEIF_CHILD_SECONDS_BASE = 4;
inline constexpr uint64_t HEIF_CHILD_BYTES_PER_SECOND = uint64_t{8} << 20;
os::ChildLimits heif_child_limits(uint64_t limit);

// The primary picture, straight RGBA8 (deeper samples keep their top 8 bits), with the EXIF
// orientation still to apply (1 when the container turned it). A picture over `limit` as RGBA8
// (or over 4 GiB) fails with "Memory limit exceeded" before decoding, naming its size. Decoded
// in a child process (heif_child_limits): a file on which libheif stops, loops or runs past the
// allowance fails with HEIF_UNREADABLE and what became of libheif ("libheif stopped (signal 6)",
// "libheif took more than 68 seconds"), or with "Memory limit exceeded" ("libheif needed more
// memory than a picture of its size may take").
Result<DecodedPicture> decode_heif(std::span<const uint8_t> heif, uint64_t limit);

}  // namespace ivelorn
