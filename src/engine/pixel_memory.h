// Where pixel memory comes from. Touching a fresh 4 KiB page costs a kernel fault of 14 to 50 us
// on the machines this runs on, so a 256 KiB tile written for the first time costs more than the
// painting on it, and a 64 MiB picture more than the compositing that fills it. Two remedies:
//
// - Blocks (tiles, stroke coverage, selection masks, composited tiles on their way to the
//   screen): three block sizes, those of a tile, a coverage tile and a mask tile (256, 128 and
//   64 KiB); a request takes the smallest that holds it. Blocks are carved from slabs of one
//   2 MiB transparent huge page each, so fresh memory faults in 2 MiB at a time. A freed block goes
//   back to its slab and is handed out again before any new slab is mapped, the fullest slab
//   first, so that the others can empty. Tiles and screen pictures share one size, so the memory
//   of the pictures of one frame becomes the tiles of the next stroke and the other way round.
// - Large pictures (RgbaImage): huge pages asked for on memory that has not been touched yet
//   (picture_bytes_take), bytes left unset until written, so that their page faults are taken
//   by the pool threads that write them (or zero them: zero_large_memory).
//
// Limits: memory is returned to the system a slab at a time, when its last block is freed (one
// empty slab per block size is kept for the next stroke); a slab holding one live block keeps its
// touched pages. The pool and the C heap cannot reuse each other's free memory, so while the pool
// grows it asks the heap (glibc's malloc_trim) every 32 MiB to hand its free pages back: the
// peak of both together stays at what one allocator held. Where huge pages are off (or refused),
// slabs are ordinary pages and everything works, only with more faults. Under AddressSanitizer a
// free block is poisoned, so a use after free is still reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ivelorn {

// The largest block: a 256 x 256 RGBA8 tile.
inline constexpr size_t PIXEL_BLOCK_MAX = 256 * 256 * 4;

// A block of at least `size` bytes (at most PIXEL_BLOCK_MAX), 64-byte aligned, uninitialised.
// Never fails but by throwing std::bad_alloc.
void* pixel_block_take(size_t size);
// Gives back a block of pixel_block_take(size).
void pixel_block_give(void* block, size_t size);

// Memory for a byte vector: a pool block for the sizes of tile pictures, ordinary memory with
// huge pages asked for above 2 MiB, the heap below 16 KiB.
void* pixel_bytes_take(size_t bytes);
void pixel_bytes_give(void* p, size_t bytes);

template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(pixel_bytes_take(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { pixel_bytes_give(p, n * sizeof(T)); }
    friend bool operator==(PixelAllocator, PixelAllocator) { return true; }
};

// Pixel bytes that come from the pool (composited tiles and their shrunk copies).
using PixelBytes = std::vector<uint8_t, PixelAllocator<uint8_t>>;
bool operator==(const PixelBytes& a, const std::vector<uint8_t>& b);

struct PixelPoolStats {
    size_t slabs = 0;        // mapped slabs of all block sizes
    size_t live_blocks = 0;  // blocks handed out and not given back
    // Bytes of tiles the pool can hand out without touching fresh memory.
    size_t ready_tile_bytes = 0;
};
PixelPoolStats pixel_pool_stats();

// Asks for huge pages on the 2 MiB pages lying wholly inside [p, p + bytes): call it before the
// memory is first touched. Does nothing where the system has no such advice.
void advise_huge_pages(void* p, size_t bytes);

// Tops the pool up to `bytes` of tiles in memory already touched (ready_tile_bytes), mapping and
// touching slabs now: the first tiles a drawing's strokes paint and copy for undo then take
// memory that is already there. Meant for a thread of its own when a drawing opens (it takes the
// page faults; painting does not wait on it, and each slab serves as soon as it is touched). The
// slabs follow the pool's rules once used: a slab emptied later goes back to the system.
void pixel_pool_warm(size_t bytes);

// Memory for a large picture's bytes (RgbaImage): the heap, with huge pages asked for above 4 MiB
// so that its first touch faults in 2 MiB at a time.
void* picture_bytes_take(size_t bytes);
void picture_bytes_give(void* p, size_t bytes);

// Zeroes [p, p + bytes); a large range on the shared pool, so that its page faults and its
// zeroing are spread over the pool's threads rather than taken by one.
void zero_large_memory(void* p, size_t bytes);

}  // namespace ivelorn
