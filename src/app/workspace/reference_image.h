// The reference picture: a picture kept beside the drawing in a floating window, to look at and
// to pick colours from. It is never part of the drawing and is not saved.
//
// load_reference_image:
//   1. the file is read and decoded within the reference's own caps (main thread);
//   2. a failure says so in the toast and keeps the picture there is;
//   3. a picture longer than 2048 px is reduced with an alpha-weighted box filter;
//   4. the kept pixels (straight) stay for picking; a premultiplied copy goes to the GPU.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/workspace/workspace.h"
#include "engine/document.h"
#include "engine/geometry.h"
#include "engine/image.h"
#include "files/picture_import.h"
#include "ui/owned_texture.h"

namespace ivelorn {

struct App;

inline constexpr uint32_t REFERENCE_MAX_SIDE = 2048;

// A reference is only looked at: smaller caps than a picture opened as a drawing, since it is
// read and decoded while the interface waits.
inline constexpr PictureLimits REFERENCE_PICTURE_LIMITS{
    {uint64_t{256} << 20, "a reference picture"}, uint64_t{256} << 20};

// The size a width x height picture is kept at: unchanged up to 2048 px a side; else the longer
// side becomes 2048 and the other round(side x 2048 / longer) (halves away from zero), never 0.
std::array<uint32_t, 2> reference_size(uint32_t width, uint32_t height);

// A straight picture reduced to width x height with a box filter, colours weighted by alpha
// (premultiplied while averaging), so transparent pixels lend no colour to their neighbours.
RgbaImage reference_downscale(const RgbaImage& straight, uint32_t width, uint32_t height);

// The picture kept for the reference window (straight), or the reason it cannot be loaded.
Result<RgbaImage> read_reference_picture(const std::filesystem::path& path);

// Loads the picture into the App's reference window; a failure shows "Couldn't open {}: {}" for
// 2.5 s of UI time from `now` and keeps the old picture.
void load_reference_image(App& app, const std::filesystem::path& path, double now);

// The scale the picture is shown at in a content area of aw x ah points.
float reference_scale(const ReferenceImage& ref, float aw, float ah);

// The colour under `offset` (points from the picture's top-left corner) at scale `s`; none for a
// transparent pixel, a point past the right or bottom edge, or a scale that is not above 0.
std::optional<Rgb> reference_pick(const ReferenceImage& ref, float s, Vec2 offset);

}  // namespace ivelorn
