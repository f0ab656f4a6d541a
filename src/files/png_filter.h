// Adaptive PNG row filtering for 8-bit RGBA rows (4 bytes per pixel).
//
// For every row the encoder tries Up, Sub, Average and Paeth and keeps the first one whose output
// bytes, read as signed values, have the smallest sum of absolute values. The vector version and
// the scalar version give the same bytes; the scalar one is kept as the reference for tests and
// for targets without SSE2.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ivelorn {

enum class PngFilter : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// Filters one row of `n` bytes (n a multiple of 4). `prev` is the previous raw row, or all zeros
// for the first row. Writes the filter type byte to out[0] and the filtered bytes to out[1..n].
// `scratch` must hold 4 * n bytes.
void filter_row_adaptive(const uint8_t* row, const uint8_t* prev, size_t n, uint8_t* out,
                         uint8_t* scratch);

// The same choice and bytes without vector instructions.
void filter_row_adaptive_scalar(const uint8_t* row, const uint8_t* prev, size_t n, uint8_t* out,
                                uint8_t* scratch);

}  // namespace ivelorn
