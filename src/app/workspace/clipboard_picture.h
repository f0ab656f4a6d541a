// The pictures copy and paste trade with the clipboard: what a copy takes from the drawing (cut
// to the bounds of what it holds before any picture is made, so a small copy from a huge canvas
// stays small), the formats it is offered in, how an offered picture is read back, and where a
// pasted picture goes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/bounds.h"
#include "engine/document.h"
#include "engine/image.h"
#include "engine/result.h"
#include "platform/clipboard.h"

namespace ivelorn {

struct CopyOrigin;

// The formats a paste asks for, best first.
inline constexpr std::string_view CLIPBOARD_PNG = "image/png";
inline constexpr std::string_view CLIPBOARD_BMP = "image/bmp";

// The largest picture a paste takes: 16384 x 16384 pixels, the largest canvas.
inline constexpr uint64_t PASTE_PICTURE_LIMIT = uint64_t{16384} * 16384 * 4;

struct CopiedPicture {
    Rect at;          // where it lies on the canvas
    RgbaImage image;  // straight alpha, at.x1 - at.x0 by at.y1 - at.y0
};

// What a copy takes: the active layer, or with `merged` the visible picture of the current frame
// (without the paper); with a selection only its selected part, each pixel times its coverage;
// cut to the pixels with any alpha. None when nothing is left.
std::optional<CopiedPicture> copied_picture(const Document& doc, bool merged);

// The picture as the clipboard offers it: PNG, then a BMP with a version 5 header.
Result<std::vector<platform::ClipboardFormat>> clipboard_formats(const RgbaImage& image);

// A picture the clipboard gave in `mime` read back to straight RGBA: a PNG, or a BMP (with or
// without its file header) through the bounded DIB reader; larger than PASTE_PICTURE_LIMIT is
// refused.
Result<RgbaImage> clipboard_picture(std::string_view mime, std::span<const uint8_t> bytes);

// Where a pasted w x h picture goes on a canvas: back where it was copied from when the copy had
// the same size, else centred (halves truncated toward zero).
std::array<int32_t, 2> paste_position(const std::optional<CopyOrigin>& origin, uint32_t canvas_w,
                                      uint32_t canvas_h, uint32_t w, uint32_t h);

}  // namespace ivelorn
