// Large float buffers for passes over a whole picture (the Gaussian blur's plane).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>

namespace ivelorn {

struct FreeDeleter {
    void operator()(float* p) const { std::free(p); }
};

// n floats, left uninitialised: the caller writes every one before reading it.
struct FloatPlane {
    std::unique_ptr<float[], FreeDeleter> data;
    size_t size = 0;
    std::span<float> span() const { return {data.get(), size}; }
};

// Large planes are placed on 2 MiB boundaries and, on Linux, marked for huge pages: faulting in
// a 256 MiB plane 4 KiB at a time took longer than blurring it. Throws std::bad_alloc when the
// memory is not there, as a std::vector would.
FloatPlane float_plane(size_t n);

}  // namespace ivelorn
