// HEIF and AVIF pictures through libheif, which turns and mirrors them by their container's own
// transforms; only a picture whose container has none reports its EXIF orientation, so that no
// picture is turned twice.
#pragma once

#include <span>

#include "files/decoders/decoded_picture.h"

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

// The primary picture, straight RGBA8 (deeper samples keep their top 8 bits), with the EXIF
// orientation still to apply (1 when the container turned it). A picture whose RGBA8 form takes
// 4 GiB or more fails with "size", one over `limit` with "Memory limit exceeded", both before
// decoding.
Result<DecodedPicture> decode_heif(std::span<const uint8_t> heif, uint64_t limit);

}  // namespace ivelorn
