// What every picture decoder hands back, and the size bound they all apply before allocating.
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <string>

#include "engine/image.h"
#include "engine/numeric.h"
#include "engine/result.h"
#include "files/file_read.h"

namespace ivelorn {

// The most decoded pixel memory a picture may take: 512 MiB of straight RGBA8.
inline constexpr uint64_t PICTURE_MEMORY_LIMIT = uint64_t{512} << 20;

// A picture as stored, with the EXIF orientation (1..8) that turns it upright.
struct DecodedPicture {
    RgbaImage image;
    uint16_t orientation = 1;
};

// Refuses a picture without pixels ("the picture is empty (2065 × 0 pixels)") and one whose
// RGBA8 form would take more than `limit` bytes ("Memory limit exceeded", with the cause "a
// picture of 60000 × 60000 pixels needs 13733 MiB, more than the limit of 512 MiB").
inline Status check_picture_size(uint64_t width, uint64_t height, uint64_t limit) {
    const std::string size = std::to_string(width) + " × " + std::to_string(height) + " pixels";
    if (width == 0 || height == 0) return Error{"the picture is empty (" + size + ")", {}};
    if (width * 4 > limit / height) {
        // In whole MiB, rounded up; sides of 32 bits make at most 2^64 pixels.
        const uint64_t pixels = width * height;
        const uint64_t mib = pixels / (1 << 18) + (pixels % (1 << 18) != 0);
        return Error{"Memory limit exceeded",
                     {"a picture of " + size + " needs " + std::to_string(mib) + " MiB" +
                      ", more than the limit of " + byte_size_text(limit)}};
    }
    return {};
}

// An empty picture of width x height with room for all its pixels, which decoders append row by
// row: memory is touched only as rows arrive, so a file cut short costs what it holds. A large
// one asks for 2 MiB pages first: a freshly decoded picture otherwise spends more time taking
// page faults than decoding.
inline RgbaImage reserve_picture(uint32_t width, uint32_t height) {
    constexpr uintptr_t HUGE_PAGE = uintptr_t{2} << 20;
    RgbaImage img;
    img.width = width;
    img.height = height;
    const size_t n = size_t{width} * height * 4;
    img.pixels.reserve(n);
    const auto at = reinterpret_cast<uintptr_t>(img.pixels.data());
    const uintptr_t start = (at + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const uintptr_t end = (at + n) & ~(HUGE_PAGE - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    return img;
}

// A transparent width x height picture, like RgbaImage::blank, with reserve_picture's pages.
inline RgbaImage blank_picture(uint32_t width, uint32_t height) {
    RgbaImage img = reserve_picture(width, height);
    img.pixels.resize(size_t{width} * height * 4);
    zero_large_memory(img.pixels.data(), img.pixels.size());
    return img;
}

}  // namespace ivelorn
