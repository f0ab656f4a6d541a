// A dense RGBA8 picture: rows top to bottom, 4 bytes per pixel in the order R, G, B, A.
// Whether the colour is straight or premultiplied is said by whoever hands one over: pictures
// entering or leaving the engine (files, clipboard) are straight.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "engine/pixel_memory.h"

namespace ivelorn {

// Bytes of a large picture. Sizing one leaves the new bytes unset (a picture that is about to be
// written whole need not be zeroed first, and zeroing 64 MiB on one thread costs more than
// compositing into it); say what they hold where that matters: blank(), or resize(n, 0).
// Pictures above a few MiB ask for huge pages.
template <class T>
struct PictureAllocator {
    using value_type = T;
    PictureAllocator() = default;
    template <class U>
    PictureAllocator(const PictureAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(picture_bytes_take(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { picture_bytes_give(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(PictureAllocator, PictureAllocator) { return true; }
};
// The vector of such bytes, copied with memcpy: the standard library copies a vector with an
// allocator of its own byte by byte.
class PictureBytes : public std::vector<uint8_t, PictureAllocator<uint8_t>> {
    using Base = std::vector<uint8_t, PictureAllocator<uint8_t>>;

  public:
    using Base::Base;
    PictureBytes() = default;
    PictureBytes(const PictureBytes& o) : Base(o.size()) { copy_from(o.data()); }
    PictureBytes(PictureBytes&&) noexcept = default;
    PictureBytes& operator=(const PictureBytes& o) {
        if (this != &o) {
            Base::resize(o.size());
            copy_from(o.data());
        }
        return *this;
    }
    PictureBytes& operator=(PictureBytes&&) noexcept = default;

  private:
    void copy_from(const uint8_t* p) {
        if (!empty()) std::memcpy(data(), p, size());
    }
};

inline PictureBytes picture_bytes(std::span<const uint8_t> bytes) {
    PictureBytes out(bytes.size());
    if (!bytes.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}
inline bool operator==(const PictureBytes& a, const std::vector<uint8_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    PictureBytes pixels;  // width * height * 4 bytes

    // All zero. A large picture is zeroed on the shared pool, each thread taking the page faults
    // of the part it zeroes.
    static RgbaImage blank(uint32_t w, uint32_t h) {
        RgbaImage img = unset(w, h);
        zero_large_memory(img.pixels.data(), img.pixels.size());
        return img;
    }
    // Bytes not set: for a picture every byte of which is written next, by the threads that
    // touch its memory first.
    static RgbaImage unset(uint32_t w, uint32_t h) {
        RgbaImage img{w, h, {}};
        img.pixels.resize(size_t{w} * h * 4);
        return img;
    }
    uint8_t* pixel(uint32_t x, uint32_t y) { return &pixels[(size_t{y} * width + x) * 4]; }
    const uint8_t* pixel(uint32_t x, uint32_t y) const {
        return &pixels[(size_t{y} * width + x) * 4];
    }
};

}  // namespace ivelorn
