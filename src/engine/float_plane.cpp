/*
 * Takes small planes from malloc and larger ones from aligned_alloc, both released by the same
 * std::free, and turns a null result into std::bad_alloc.
 */
#include "engine/float_plane.h"

#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace ivelorn {
namespace {

constexpr size_t HUGE_PAGE = size_t{2} << 20;

}  // namespace

FloatPlane float_plane(size_t n) {
    FloatPlane plane;
    plane.size = n;
    if (n == 0) return plane;
    // The spare huge page keeps the rounding below from wrapping.
    if (n > (SIZE_MAX - HUGE_PAGE) / sizeof(float)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(float);
    if (bytes < HUGE_PAGE) {
        plane.data.reset(static_cast<float*>(std::malloc(bytes)));
    } else {
        // aligned_alloc wants a multiple of its alignment: 3 MiB becomes 4.
        const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        plane.data.reset(static_cast<float*>(std::aligned_alloc(HUGE_PAGE, rounded)));
#ifdef __linux__
        if (plane.data) madvise(plane.data.get(), rounded, MADV_HUGEPAGE);
#endif
    }
    if (!plane.data) throw std::bad_alloc();
    return plane;
}

}  // namespace ivelorn
