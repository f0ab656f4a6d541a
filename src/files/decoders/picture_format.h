// Recognising a picture's format from its first bytes, and the short names of the formats.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ivelorn {

enum class PictureFormat : uint8_t {
    Png,
    Jpeg,
    Gif,
    WebP,
    Tiff,
    Dds,
    Bmp,
    Ico,
    Hdr,
    Avif,
    OpenExr,
    Qoi,
    Pnm,
    Farbfeld,
};

// The format whose signature the first bytes carry (the first row of the table that matches), or
// none. Only the first 16 bytes are looked at.
std::optional<PictureFormat> sniff_picture_format(std::span<const uint8_t> bytes);

// The short name in "The image format {} is not supported" ("Avif", "Dds", "OpenExr").
std::string_view picture_format_name(PictureFormat format);

}  // namespace ivelorn
