// Writing a layered PSD file: version 1, RGB, 8 bits, four channels (transparency, red, green,
// blue), every layer's channels PackBits-compressed, and a merged image composited from the
// visible layers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/document.h"
#include "engine/image.h"
#include "engine/result.h"
#include "files/byte_sink.h"

namespace ivelorn {

inline constexpr uint32_t PSD_MAX_SIDE = 30000;
inline constexpr size_t PSD_MAX_LAYERS = 32767;

// A layer as the writer takes it: its record, and the size of the picture that `image_of` of its
// document makes when the layer's channels are written.
struct PsdWriteLayer {
    std::string name;  // UTF-8
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float opacity = 1.0f;
    bool visible = true;
    BlendMode blend = BlendMode::Normal;
};

// The layers bottom first. `image_of(i, image)` makes layer i's straight RGBA8 picture, of the
// size its record states, in `image`; the writer calls it once per layer, in list order, with the
// same image each time, so that one layer picture is in memory at a time and its memory is
// reused.
struct PsdWriteDocument {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<PsdWriteLayer> layers;
    std::function<void(size_t, RgbaImage&)> image_of;
};

// Checks the document, then encodes it into `out`, streaming: the layer records go first with
// their channel lengths left open and patched once each layer's channels are written.
Status encode_psd(const PsdWriteDocument& doc, ByteSink& out);

// The whole file in memory (tests, and anything that wants the bytes).
Result<std::vector<uint8_t>> build_psd(const PsdWriteDocument& doc);

// encode_psd into a temporary sibling of `path` that replaces it when complete; a failing write
// gives "write {path}" with the system's error as its cause.
Status write_psd(const PsdWriteDocument& doc, const std::filesystem::path& path);

// Appends the PackBits encoding of `row` to `out`.
void packbits_encode_row(std::span<const uint8_t> row, std::vector<uint8_t>& out);

// Composite a straight RGBA8 image of w x h at (x, y) onto the straight RGBA8 canvas in place,
// canvas rows in parallel; opacity in 0..1.
void composite_normal(RgbaImage& canvas, const RgbaImage& image, int32_t x, int32_t y,
                      float opacity);
void composite_blend(RgbaImage& canvas, const RgbaImage& image, int32_t x, int32_t y, float opacity,
                     BlendMode mode);

}  // namespace ivelorn
