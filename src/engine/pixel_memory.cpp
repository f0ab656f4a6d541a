#include "engine/pixel_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/parallel.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define IVELORN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define IVELORN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define IVELORN_POISON(p, n) ((void)(p), (void)(n))
#define IVELORN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace ivelorn {
namespace {

constexpr size_t HUGE_PAGE = size_t{2} << 20;
// One huge page: 8 tiles, 16 coverage or 32 mask blocks.
constexpr size_t SLAB_BYTES = HUGE_PAGE;
// The block sizes, smallest first: a mask tile, a coverage tile and a tile.
constexpr size_t BLOCK_SIZES[] = {256 * 256, 256 * 256 * 2, PIXEL_BLOCK_MAX};
constexpr size_t POOL_COUNT = std::size(BLOCK_SIZES);
static_assert(SLAB_BYTES % BLOCK_SIZES[0] == 0 && SLAB_BYTES % BLOCK_SIZES[1] == 0 &&
              SLAB_BYTES % BLOCK_SIZES[2] == 0);
// Below this a vector's bytes come from the heap: a pool block would waste most of itself.
constexpr size_t MIN_POOLED_BYTES = size_t{16} << 10;

struct Slab {
    uint8_t* base = nullptr;
    uint32_t capacity = 0;       // blocks the slab holds
    uint32_t carved = 0;         // blocks handed out at least once; the rest were never touched
    uint32_t live = 0;           // blocks handed out now
    bool pretouched = false;     // every page was touched when it was mapped (pixel_pool_warm)
    std::vector<uint32_t> free;  // given-back blocks, reused last-in first-out (warm in cache)
};

struct Pool {
    size_t block = 0;
    std::vector<Slab*> slabs;
};

struct Pools {
    std::mutex mutex;
    Pool pools[POOL_COUNT] = {{BLOCK_SIZES[0], {}}, {BLOCK_SIZES[1], {}}, {BLOCK_SIZES[2], {}}};
    std::unordered_map<uintptr_t, Slab*> by_base;
    size_t live_blocks = 0;
    size_t slabs_since_trim = 0;
};

Pools& pools() {
    // Never destroyed: tiles held by static objects may be freed during exit.
    static Pools* p = new Pools;
    return *p;
}

// SLAB_BYTES aligned to SLAB_BYTES, so a block finds its slab by masking its address.
uint8_t* map_slab() {
    void* raw =
        mmap(nullptr, 2 * SLAB_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (at + SLAB_BYTES - 1) & ~(SLAB_BYTES - 1);
    if (start > at) munmap(raw, start - at);
    const uintptr_t end = at + 2 * SLAB_BYTES;
    if (end > start + SLAB_BYTES) {
        munmap(reinterpret_cast<void*>(start + SLAB_BYTES), end - start - SLAB_BYTES);
    }
    auto* base = reinterpret_cast<uint8_t*>(start);
    advise_huge_pages(base, SLAB_BYTES);
    return base;
}

// The pool and the C heap cannot use each other's free memory: a picture or a mask freed to the
// heap would, with tiles on the heap, have become tiles again. So while the pool grows, every
// TRIM_EVERY new slabs the heap is asked to hand its free pages back to the system, and the two
// together stay within what one allocator would have held.
constexpr size_t TRIM_EVERY = 16;
void give_back_free_heap(Pools& all) {
    if (++all.slabs_since_trim < TRIM_EVERY) return;
    all.slabs_since_trim = 0;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The pool of the smallest block holding `size` bytes.
Pool& pool_of(Pools& all, size_t size) {
    for (Pool& p : all.pools) {
        if (size <= p.block) return p;
    }
    throw std::bad_alloc();
}

bool has_room(const Slab& s) {
    return !s.free.empty() || s.carved < s.capacity;
}

// Blocks of the pool that can be handed out without touching a fresh page: those given back, and
// those never handed out of a pretouched slab.
size_t ready_blocks(const Pool& pool) {
    size_t n = 0;
    for (const Slab* s : pool.slabs) {
        n += s->free.size();
        if (s->pretouched) n += s->capacity - s->carved;
    }
    return n;
}

}  // namespace

void* pixel_block_take(size_t size) {
    Pools& all = pools();
    std::lock_guard lock(all.mutex);
    Pool& pool = pool_of(all, size);
    size = pool.block;
    // The fullest slab with room, so that the emptier ones get the chance to empty.
    Slab* slab = nullptr;
    for (Slab* s : pool.slabs) {
        if (has_room(*s) && (!slab || s->live > slab->live)) slab = s;
    }
    if (!slab) {
        give_back_free_heap(all);
        auto fresh = std::make_unique<Slab>();
        fresh->base = map_slab();
        fresh->capacity = static_cast<uint32_t>(SLAB_BYTES / size);
        fresh->free.reserve(fresh->capacity);
        slab = fresh.release();
        pool.slabs.push_back(slab);
        all.by_base.emplace(reinterpret_cast<uintptr_t>(slab->base), slab);
    }
    uint32_t index = 0;
    if (!slab->free.empty()) {
        index = slab->free.back();
        slab->free.pop_back();
    } else {
        index = slab->carved++;
    }
    slab->live += 1;
    all.live_blocks += 1;
    uint8_t* block = slab->base + size_t{index} * size;
    IVELORN_UNPOISON(block, size);
    return block;
}

void pixel_block_give(void* block, size_t size) {
    if (!block) return;
    Pools& all = pools();
    std::lock_guard lock(all.mutex);
    Pool& pool = pool_of(all, size);
    size = pool.block;
    const auto at = reinterpret_cast<uintptr_t>(block);
    Slab* slab = all.by_base.at(at & ~(SLAB_BYTES - 1));
    IVELORN_POISON(block, size);
    slab->free.push_back(
        static_cast<uint32_t>((at - reinterpret_cast<uintptr_t>(slab->base)) / size));
    slab->live -= 1;
    all.live_blocks -= 1;
    if (slab->live > 0) return;
    // An empty slab goes back to the system unless it is the only empty one of its size.
    const bool another_empty =
        std::any_of(pool.slabs.begin(), pool.slabs.end(),
                    [&](const Slab* s) { return s != slab && s->live == 0; });
    if (!another_empty) return;
    IVELORN_UNPOISON(slab->base, SLAB_BYTES);
    munmap(slab->base, SLAB_BYTES);
    all.by_base.erase(reinterpret_cast<uintptr_t>(slab->base));
    std::erase(pool.slabs, slab);
    delete slab;
}

void pixel_pool_warm(size_t bytes) {
    Pools& all = pools();
    for (size_t slabs = 0; slabs < bytes / SLAB_BYTES; ++slabs) {
        {
            std::lock_guard lock(all.mutex);
            const Pool& pool = pool_of(all, PIXEL_BLOCK_MAX);
            if (ready_blocks(pool) * pool.block >= bytes) return;
        }
        // Mapping and touching happen outside the lock: the faults are the slow part, and
        // painting must not wait for them.
        uint8_t* base = nullptr;
        try {
            base = map_slab();
        } catch (const std::bad_alloc&) {
            return;  // a head start, not a need: keep what was mapped
        }
        auto* at = reinterpret_cast<volatile uint8_t*>(base);
        for (size_t i = 0; i < SLAB_BYTES; i += 4096) at[i] = 0;
        // Each slab joins the pool as soon as it is touched, so that strokes under way use it.
        std::lock_guard lock(all.mutex);
        Pool& pool = pool_of(all, PIXEL_BLOCK_MAX);
        auto slab = std::make_unique<Slab>();
        slab->base = base;
        slab->capacity = static_cast<uint32_t>(SLAB_BYTES / pool.block);
        slab->pretouched = true;
        slab->free.reserve(slab->capacity);
        all.by_base.emplace(reinterpret_cast<uintptr_t>(base), slab.get());
        pool.slabs.push_back(slab.release());
    }
}

PixelPoolStats pixel_pool_stats() {
    Pools& all = pools();
    std::lock_guard lock(all.mutex);
    const Pool& tiles = pool_of(all, PIXEL_BLOCK_MAX);
    return {all.by_base.size(), all.live_blocks, ready_blocks(tiles) * tiles.block};
}

void* pixel_bytes_take(size_t bytes) {
    if (bytes >= MIN_POOLED_BYTES && bytes <= PIXEL_BLOCK_MAX) return pixel_block_take(bytes);
    void* p = ::operator new(bytes);
    if (bytes >= 2 * HUGE_PAGE) advise_huge_pages(p, bytes);
    return p;
}

void pixel_bytes_give(void* p, size_t bytes) {
    if (bytes >= MIN_POOLED_BYTES && bytes <= PIXEL_BLOCK_MAX) return pixel_block_give(p, bytes);
    ::operator delete(p);
}

bool operator==(const PixelBytes& a, const std::vector<uint8_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void* picture_bytes_take(size_t bytes) {
    void* p = ::operator new(bytes);
    if (bytes >= 2 * HUGE_PAGE) advise_huge_pages(p, bytes);
    return p;
}

void picture_bytes_give(void* p, size_t) {
    ::operator delete(p);
}

void zero_large_memory(void* p, size_t bytes) {
    if (bytes == 0) return;  // an empty buffer may have no address at all
    auto* at = static_cast<uint8_t*>(p);
    if (bytes < 4 * HUGE_PAGE) {
        std::memset(at, 0, bytes);
        return;
    }
    const size_t pages = (bytes + HUGE_PAGE - 1) / HUGE_PAGE;
    parallel_for_each_index(pages, [&](size_t i) {
        const size_t begin = i * HUGE_PAGE;
        std::memset(at + begin, 0, std::min(bytes, begin + HUGE_PAGE) - begin);
    });
}

void advise_huge_pages(void* p, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    const auto at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = (at + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const uintptr_t end = (at + bytes) & ~(HUGE_PAGE - 1);
    // Refused where transparent huge pages are off: the pages stay ordinary.
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace ivelorn
