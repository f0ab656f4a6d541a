// Tiles: 256 x 256 blocks of layer pixels, selection coverage or stroke coverage, shared between
// documents (undo snapshots, worker copies) and copied before the first write while shared.
//
// Sharing uses an intrusive atomic reference count. Whether a tile may be written in place is
// decided by an acquire load of that count: a worker that dropped its copy has released its reads
// before the writer sees the count fall to 1. (std::shared_ptr::use_count is a relaxed load and
// gives no such ordering.)
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/pixel_memory.h"

namespace ivelorn {

inline constexpr int32_t TILE_SIZE = 256;
inline constexpr int32_t TILE_SHIFT = 8;
inline constexpr size_t TILE_PIXELS = 256 * 256;

// Premultiplied RGBA8: pixel (x, y) at byte ((y & 255) * 256 + (x & 255)) * 4.
struct Tile {
    alignas(64) std::array<uint8_t, TILE_PIXELS * 4> px;
};
// Selection coverage, 0 = not selected .. 255 = fully selected.
struct MaskTile {
    alignas(64) std::array<uint8_t, TILE_PIXELS> v;
};
// Stroke or gradient coverage, 0..65535.
struct CoverageTile {
    alignas(64) std::array<uint16_t, TILE_PIXELS> v;
};

// Index of pixel (x, y) inside its tile.
constexpr size_t tile_index(int32_t x, int32_t y) {
    return static_cast<size_t>(y & 255) * 256 + static_cast<size_t>(x & 255);
}

struct TileKey {
    int32_t tx = 0;
    int32_t ty = 0;
    friend bool operator==(TileKey, TileKey) = default;
    friend auto operator<=>(TileKey, TileKey) = default;
};

struct TileKeyHash {
    size_t operator()(TileKey k) const {
        // A 64-bit mix of the two coordinates; neighbouring keys land far apart.
        uint64_t h = (uint64_t(uint32_t(k.tx)) << 32) | uint32_t(k.ty);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }
};

// The tile holding canvas pixel (x, y).
constexpr TileKey tile_key_of(int32_t x, int32_t y) {
    return {x >> TILE_SHIFT, y >> TILE_SHIFT};
}

// A shared, reference-counted tile. The empty handle holds nothing.
template <class T>
class Shared {
  public:
    Shared() = default;
    Shared(const Shared& o) : b_(o.b_) {
        if (b_) b_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Shared(Shared&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
    Shared& operator=(Shared o) noexcept {
        std::swap(b_, o.b_);
        return *this;
    }
    ~Shared() { release(); }

    // A new tile of zero bytes.
    static Shared zeroed() {
        Shared s(new_block());
        std::memset(static_cast<void*>(s.b_->data), 0, sizeof(T));
        return s;
    }
    // A new tile whose bytes are left unset, for a maker that writes every one of them before
    // anyone else sees the tile.
    static Shared unset() { return Shared(new_block()); }
    // A new tile holding a copy of `src`.
    static Shared copy_of(const T& src) {
        Shared s(new_block());
        std::memcpy(static_cast<void*>(s.b_->data), &src, sizeof(T));
        return s;
    }

    explicit operator bool() const { return b_ != nullptr; }
    const T& operator*() const { return *b_->data; }
    const T* operator->() const { return b_->data; }
    const T* get() const { return b_ ? b_->data : nullptr; }

    // True when this handle is the only holder, so the tile may be written in place.
    bool unique() const { return b_ && b_->refs.load(std::memory_order_acquire) == 1; }
    uint32_t holders() const { return b_ ? b_->refs.load(std::memory_order_acquire) : 0; }

    // Writable access: copies the tile first when it is shared. Only the tile_mut family of
    // functions calls this, so every write to tile memory is visible in one place.
    T& make_mut() {
        if (!unique()) *this = copy_of(*b_->data);
        return *b_->data;
    }

  private:
    // The count lives apart from the pixels, so that a tile's pixels are exactly a pool block
    // (a power of two: blocks fill their huge pages with nothing left over).
    struct Block {
        std::atomic<uint32_t> refs{1};
        T* data = nullptr;  // left uninitialised: zeroed(), copy_of() and unset()'s maker fill it
    };
    static_assert(alignof(T) <= 64 && sizeof(T) % 64 == 0);
    static Block* new_block() {
        auto b = std::make_unique<Block>();
        b->data = static_cast<T*>(pixel_block_take(sizeof(T)));
        return b.release();
    }
    explicit Shared(Block* b) : b_(b) {}
    void release() {
        if (b_ && b_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            pixel_block_give(b_->data, sizeof(T));
            delete b_;
        }
        b_ = nullptr;
    }
    Block* b_ = nullptr;
};

// Sparse map of tiles; an absent key reads as all zero.
template <class T>
using TileMap = std::unordered_map<TileKey, Shared<T>, TileKeyHash>;

using TileKeySet = std::unordered_set<TileKey, TileKeyHash>;

// A writable tile of any map: created zeroed when absent, unshared when shared.
template <class T>
T& tile_mut(TileMap<T>& map, TileKey key) {
    auto [it, inserted] = map.try_emplace(key);
    if (inserted) it->second = Shared<T>::zeroed();
    return it->second.make_mut();
}

// The tile at `key`, or null.
template <class T>
const T* tile_get(const TileMap<T>& map, TileKey key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.get();
}

}  // namespace ivelorn
