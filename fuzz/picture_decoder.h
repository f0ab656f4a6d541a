// What every single-decoder target checks. The decoder gets any bytes and a limit small enough to
// keep runs quick; it gives a picture that holds exactly its width x height pixels, or an error
// with a message, and never more memory than the limit allows. The picture turned upright by its
// orientation holds its pixels too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "files/decoders/decoded_picture.h"
#include "files/decoders/orientation.h"

namespace ivelorn::fuzz {

inline constexpr uint64_t DECODE_LIMIT = uint64_t{4} << 20;

// A picture holds exactly its pixels, and has some.
inline void check_image(const RgbaImage& img) {
    if (img.width == 0 || img.height == 0 ||
        img.pixels.size() != size_t{img.width} * img.height * 4)
        __builtin_trap();
}

// A picture, or an error that says something.
inline void check_result(const Result<RgbaImage>& r) {
    if (r.ok()) check_image(*r);
    if (!r.ok() && r.error().message.empty()) __builtin_trap();
}

inline int decode_and_check(Result<DecodedPicture> (*decode)(std::span<const uint8_t>, uint64_t),
                            const uint8_t* data, size_t size) {
    Result<DecodedPicture> p = decode({data, size}, DECODE_LIMIT);
    if (!p) {
        if (p.error().message.empty()) __builtin_trap();
        return 0;
    }
    check_image(p->image);
    check_image(apply_orientation(std::move(p->image), p->orientation));
    return 0;
}

}  // namespace ivelorn::fuzz
