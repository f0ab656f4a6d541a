// The animated GIF of export: which layers become frames, at what rate, and the encoder that
// writes them one flattened frame at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/document.h"
#include "engine/image.h"
#include "engine/result.h"
#include "files/byte_sink.h"

namespace ivelorn {

struct GifFrames {
    std::vector<size_t> layers;  // the frame index handed to flatten_document, one per frame
    uint16_t delay = 8;          // hundredths of a second per frame
};

// A flip-book: every layer from 1 (with the background flag and at least two layers) or 0 up to
// the last, at its fps capped at 50 (0 counts as 1). Any other drawing: the active index at 12
// fps. The delay is floor(floor(1000 / fps) / 10).
GifFrames gif_frames(const Document& doc);

// One frame's colour table and pixels.
struct IndexedFrame {
    std::vector<Rgb> colours;      // a power of two, 2..256 entries
    int transparent = -1;          // the index of alpha-0 pixels, -1 when there are none
    std::vector<uint8_t> indices;  // width x height
};

// The exact colours when the frame has at most 256 (alpha-0 pixels counting as one more),
// otherwise a NeuQuant palette at speed 10, with its last index kept for transparency when some
// pixel has alpha 0. Any alpha above 0 counts as opaque.
IndexedFrame index_frame(const RgbaImage& frame);

// Writes a looping GIF89a of `count` frames of width x height, each made by `frame(i)` when it is
// written (so one frame is in memory at a time) and disposed to the background before the next.
// Encoder failures give giflib's message.
Status write_gif(uint32_t width, uint32_t height, size_t count, uint16_t delay,
                 const std::function<RgbaImage(size_t)>& frame, ByteSink& out);

}  // namespace ivelorn
