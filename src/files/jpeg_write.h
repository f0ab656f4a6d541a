// The JPEG encoder of export: baseline, quality 92 (the standard tables scaled by 16 / 100), every
// component sampled 1 x 1, the standard Huffman tables.
#pragma once

#include "engine/image.h"
#include "engine/result.h"
#include "files/byte_sink.h"

namespace ivelorn {

// Encodes the colour of `image` into `out`; the alpha bytes are ignored (export flattens onto
// the paper first, so every pixel is opaque). An encoder failure gives libjpeg's message.
Status write_jpeg(const RgbaImage& image, ByteSink& out);

}  // namespace ivelorn
