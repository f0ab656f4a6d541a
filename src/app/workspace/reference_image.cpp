/*
 * Loads a picture from disk, shrinks it to a bounded size and keeps it in two forms: a
 * premultiplied texture for display and straight RGBA bytes for picking colours. The workspace
 * receives it only once everything has succeeded, so a file that can't be read leaves the earlier
 * picture in place. For picking, reference_pick() needs the scale the picture is drawn at, which
 * reference_scale() works out from the room available.
 */
#include "app/workspace/reference_image.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/workers.h"
#include "app/workspace/workspace.h"
#include "engine/alpha_convert.h"
#include "engine/numeric.h"
#include "files/lossy_text.h"
#include "files/thumbnail.h"
#include "os/logging.h"
#include "ui/gl_textures.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

// The least height the picture is sized for: a collapsed window still shows something to pick.
constexpr float MIN_PICTURE_HEIGHT = 60.0f;
// Room under the picture for the hint line.
constexpr float HINT_HEIGHT = 18.0f;

}  // namespace

// Both sides shrink by one factor, and neither drops below 1. If the limit were 1000, a 4000 by 1
// picture would round to 1000 by 0, so the height is raised to 1.
std::array<uint32_t, 2> reference_size(uint32_t width, uint32_t height) {
    const uint32_t longer = std::max(width, height);
    if (longer <= REFERENCE_MAX_SIDE) return {width, height};
    const double f = double(REFERENCE_MAX_SIDE) / double(longer);
    return {std::max<uint32_t>(1, uint32_t(std::round(double(width) * f))),
            std::max<uint32_t>(1, uint32_t(std::round(double(height) * f)))};
}

// Scaling mixes neighbouring pixels, so it works on premultiplied colour: otherwise the unseen
// colour of transparent pixels would tint the edges. The result is straight again, as the input
// was.
RgbaImage reference_downscale(const RgbaImage& straight, uint32_t width, uint32_t height) {
    RgbaImage premultiplied = straight;
    premultiply_pixels(premultiplied.pixels.data(), premultiplied.pixels.size() / 4);
    RgbaImage out = thumbnail_box(premultiplied, width, height);
    unpremultiply_pixels(out.pixels.data(), out.pixels.size() / 4);
    return out;
}

Result<RgbaImage> read_reference_picture(const std::filesystem::path& path) {
    Result<RgbaImage> picture = load_image_file(path, REFERENCE_PICTURE_LIMITS);
    if (!picture) return picture;
    const auto [w, h] = reference_size(picture->width, picture->height);
    if (w == picture->width && h == picture->height) return picture;
    return reference_downscale(*picture, w, h);
}

void load_reference_image(App& app, const std::filesystem::path& path, double now) {
    Result<RgbaImage> picture = Error{};
    // A thrown exception becomes an ordinary error, so both kinds of failure reach the same log
    // line and status message.
    try {
        picture = read_reference_picture(path);
    } catch (...) {
        picture = Error{current_exception_text(), {}};
    }
    if (!picture) {
        // With the causes: "read x.png" alone would not say what is wrong with it.
        const std::string text = tr_fmt("Couldn't open {}: {}", path, picture.error().text());
        os::log_target("ivelorn::gui").warn("reference image: {}", text);
        set_status_message(app, text, now);
        return;
    }
    // Premultiplies a copy, because the straight bytes are still needed for picking.
    RgbaImage shown = *picture;
    premultiply_pixels(shown.pixels.data(), shown.pixels.size() / 4);
    ReferenceImage ref;
    ref.texture = OwnedTexture(gl_texture_service(), "reference", shown);
    ref.width = picture->width;
    ref.height = picture->height;
    ref.pixels = std::move(picture->pixels);
    ref.name = utf8_lossy(path.filename().string());
    workspace(app).reference_image = std::move(ref);
}

// Takes the smaller of the two fits, so the whole picture shows. A 400 by 200 picture in a 200 by
// 68 area fits at 0.5 across; the height left is 50, raised to 60, which gives 0.3, the result.
// Small pictures are enlarged, as nothing caps the scale at 1.
float reference_scale(const ReferenceImage& ref, float aw, float ah) {
    const float across = aw / float(ref.width);
    const float s =
        std::min(across, std::max(ah - HINT_HEIGHT, MIN_PICTURE_HEIGHT) / float(ref.height));
    return std::isnan(s) ? across : s;
}

std::optional<Rgb> reference_pick(const ReferenceImage& ref, float s, Vec2 offset) {
    // A collapsed or squeezed window gives a scale of 0; dividing by it picks nonsense.
    if (!std::isfinite(s) || !(s > 0.0f)) return std::nullopt;
    // The offset runs from the picture's top-left corner in drawn units. At scale 0.5, an offset
    // of 10.4 becomes 20.8 and picks column 20.
    const uint32_t x = sat_cast<uint32_t>(std::trunc(offset.x / s));
    const uint32_t y = sat_cast<uint32_t>(std::trunc(offset.y / s));
    if (x >= ref.width || y >= ref.height) return std::nullopt;
    const uint8_t* p = &ref.pixels[(size_t{y} * ref.width + x) * 4];
    // A fully transparent pixel shows no colour to pick; a partly transparent one gives its
    // straight colour, without the alpha.
    if (p[3] == 0) return std::nullopt;
    return Rgb{p[0], p[1], p[2]};
}

}  // namespace ivelorn
