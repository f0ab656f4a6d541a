// The orientation tag of EXIF data, read by a small bounded reader of its own: one directory,
// every offset checked, no chains followed.
#pragma once

#include <cstdint>
#include <span>

namespace ivelorn {

// The orientation (1..8) in EXIF data: a TIFF structure, with or without the "Exif\0\0" that JPEG
// puts before it. 1 when the tag is absent, out of range or the data is unreadable.
uint16_t exif_orientation(std::span<const uint8_t> exif);

}  // namespace ivelorn
