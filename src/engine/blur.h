// Blurs of dense premultiplied RGBA8 buffers: the Gaussian blur (three box blurs in each
// direction, with running sums so the cost does not grow with the radius) and the motion blur.
//
// Buffers hold row after row, 4 bytes a pixel; the box passes work on float planes of k
// interleaved channels (4 for colour, 1 for a selection mask). Every pass gives the same bytes
// whatever the number of threads: rows and columns are independent and each is summed in one
// fixed order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ivelorn {

// Gaussian radii are capped here: beyond it the box passes would spend their time on the first
// window of each row, and no dialog offers more than 120.
inline constexpr float MAX_GAUSSIAN_RADIUS = 1000.0f;
// Motion blur distances are capped likewise (the dialog offers 200): the cost is 2E + 1 samples a
// pixel.
inline constexpr int32_t MAX_MOTION_REACH = 1000;

// The box radius of three box passes that stand in for a Gaussian of the given radius: at least 1.
int32_t gaussian_box_radius(float radius);

// Blurs the w x h buffer in place; a radius below 0.5 leaves it unchanged.
void gaussian_blur(std::span<uint8_t> rgba, uint32_t w, uint32_t h, float radius);

// The horizontal box pass over a w x h plane of k (1 to 4) interleaved channels: every value
// becomes the mean of the 2r + 1 values around it in its row (`window` = 2r + 1), the edge values
// repeating past the ends.
void box_blur_rows(std::span<float> plane, uint32_t w, uint32_t h, uint32_t k, int32_t r,
                   float window);
// The same down every column.
void box_blur_vertical(std::span<float> plane, uint32_t w, uint32_t h, uint32_t k, int32_t r,
                       float window);
// The vertical pass for the pixel columns x0 .. x1 - 1 only, in place; `scratch` is the caller's
// buffer for the strip's copy, reused between calls.
void box_blur_column_strip(std::span<float> plane, uint32_t w, uint32_t h, uint32_t k, int32_t r,
                           float window, uint32_t x0, uint32_t x1, std::vector<float>& scratch);

// Half the number of motion-blur samples less one: ceil(distance), 1 .. MAX_MOTION_REACH.
int32_t motion_blur_reach(float distance);
// The motion blur of a w x h buffer: each pixel the mean of 2E + 1 nearest-neighbour samples
// every half pixel along a segment of length E through it, at `angle` degrees (0 = +x, 90 = +y).
std::vector<uint8_t> motion_blur(std::span<const uint8_t> rgba, uint32_t w, uint32_t h,
                                 float distance, float angle);
// The rows y0 .. y1 - 1 of the motion blur of `src` into `dst`, with the reach E.
void motion_blur_rows(std::span<const uint8_t> src, std::span<uint8_t> dst, uint32_t w, uint32_t h,
                      int32_t reach, float angle, uint32_t y0, uint32_t y1);

}  // namespace ivelorn
