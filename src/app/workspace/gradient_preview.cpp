/*
 * Shows a dragged gradient by narrowing three sets of tile keys: those on screen, those already
 * shrunk and those already rendered. update_gradient_preview drives it: preview_scale picks the
 * grain, shrunk_shell makes a small drawing without tiles, shrink_into fills it where the screen
 * needs it, and render_tile merges it with the stroke. The state lives in the open drawing's
 * gradient_preview from frame to frame. preview_covers reads the `shown` set, so its answer is as
 * fresh as the last update.
 */
#include "app/workspace/gradient_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/app.h"
#include "app/workspace/shrink_tiles.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "app/workspace/tools/gradient.h"
#include "engine/numeric.h"
#include "engine/parallel.h"
#include "engine/stroke.h"

namespace ivelorn {
namespace {

constexpr std::string_view PREVIEW_TEXTURE_PREFIX = "ivelorn-preview-";

// The drawing's layers, flags and selection at 1 / scale of its size, without any tiles yet.
Document shrunk_shell(const Document& doc, uint32_t scale) {
    Document small = document_clone(doc);  // every field; the tiles are let go below
    for (Layer& layer : small.layers) layer.tiles.clear();
    // Only the tiles go; the selection itself stays, because an absent one would mean an unlimited
    // gradient and shrink_into writes through it.
    if (small.selection) small.selection->clear();
    // Rounded up, so that a partial last column keeps its pixels: 1001 wide at scale 4 gives 1004
    // / 4 = 251. preview_tiles_on_screen rounds the same way.
    small.width = (doc.width + scale - 1) / scale;
    small.height = (doc.height + scale - 1) / scale;
    return small;
}

// Step 2: the tiles at `keys` of every visible layer and of the selection, shrunk on the pool.
// (A hidden layer is never composited, so its tiles are left out.)
void shrink_into(GradientPreview& p, const Document& doc, const std::vector<TileKey>& keys) {
    struct Job {
        TileKey key;
        size_t layer;  // doc.layers.size(): the selection
    };
    std::vector<Job> jobs;
    for (const TileKey k : keys) {
        for (size_t l = 0; l < doc.layers.size(); ++l) {
            if (doc.layers[l].visible) jobs.push_back({k, l});
        }
        if (doc.selection) jobs.push_back({k, doc.layers.size()});
    }
    const auto s = int32_t(p.scale);
    // Each job writes only its own slot, so the pool needs no lock; the maps are filled
    // afterwards, in one loop.
    std::vector<Shared<Tile>> tiles(jobs.size());
    std::vector<Shared<MaskTile>> masks(jobs.size());
    parallel_for_each_index(jobs.size(), [&](size_t i) {
        const Job& j = jobs[i];
        if (j.layer < doc.layers.size()) {
            tiles[i] = shrunk_tile(doc.layers[j.layer].tiles, j.key, s, doc.width, doc.height);
        } else {
            masks[i] = shrunk_tile(*doc.selection, j.key, s, doc.width, doc.height);
        }
    });
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& j = jobs[i];
        if (tiles[i]) p.small.layers[j.layer].tiles[j.key] = std::move(tiles[i]);
        if (masks[i]) (*p.small.selection)[j.key] = std::move(masks[i]);
    }
    // Keys without any resulting tile are recorded too, otherwise empty areas would be shrunk
    // again in each frame.
    p.shrunk.insert(keys.begin(), keys.end());
}

}  // namespace

uint32_t preview_scale(float zoom) {
    if (!(zoom < 1.0f) || !(zoom > 0.0f)) return 1;  // also NaN
    // At zoom 0.3, log2(3.33) = 1.74 rounds to 2 steps, which gives scale 4.
    const int steps = sat_cast<int>(std::round(std::log2(1.0f / zoom)));
    return std::min(MAX_PREVIEW_SCALE, 1u << std::clamp(steps, 0, 6));
}

std::vector<TileKey> preview_tiles_on_screen(const View& view, const ViewRect& rect, uint32_t width,
                                             uint32_t height, uint32_t scale) {
    // The canvas box around the rectangle's corners (all of it, when the view is turned).
    float x0 = std::numeric_limits<float>::max(), y0 = x0;
    // The box starts inside out, so that the first corner replaces all four bounds.
    float x1 = std::numeric_limits<float>::lowest(), y1 = x1;
    for (const Vec2 corner : {Vec2{rect.x0, rect.y0}, Vec2{rect.x1, rect.y0},
                              Vec2{rect.x1, rect.y1}, Vec2{rect.x0, rect.y1}}) {
        const Vec2 c = screen_to_canvas(view, rect, corner);
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x);
        y1 = std::max(y1, c.y);
    }
    // At scale 4 a 256 pixel tile spans 1024 canvas pixels, so canvas x 2500 falls in column 2.
    const float span = float(TILE_SIZE) * float(scale);
    const int32_t cols = tile_cols((width + scale - 1) / scale);
    const int32_t rows = tile_rows((height + scale - 1) / scale);
    const int32_t tx0 = std::max(sat_cast<int32_t>(std::floor(x0 / span)), 0);
    const int32_t ty0 = std::max(sat_cast<int32_t>(std::floor(y0 / span)), 0);
    // Floored, since a cast alone would turn -0.5 into column 0. A rectangle wholly left of the
    // canvas ends at column -1 or lower, below tx0, and the loops yield no keys.
    const int32_t tx1 = std::min(sat_cast<int32_t>(std::floor(x1 / span)), cols - 1);
    const int32_t ty1 = std::min(sat_cast<int32_t>(std::floor(y1 / span)), rows - 1);
    std::vector<TileKey> keys;
    for (int32_t ty = ty0; ty <= ty1; ++ty) {
        for (int32_t tx = tx0; tx <= tx1; ++tx) keys.push_back({tx, ty});
    }
    return keys;
}

void update_gradient_preview(App& app, const ViewRect& rect,
                             const std::shared_ptr<TextureService>& service) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    const auto* g = std::get_if<GradientGesture>(&d.canvas_input->gesture);
    std::unique_ptr<GradientPreview>& preview = d.gradient_preview;
    if (!g || !d.view || !service) {
        preview.reset();
        return;
    }
    const Document& doc = d.document;
    const TileCache& canvas = *d.tile_cache;

    // 1. The shrunk drawing.
    const uint32_t scale = preview_scale(d.view->zoom);
    // The onion flag counts because tiles are rendered with it, and the service because the
    // textures belong to it.
    if (!preview || preview->scale != scale || preview->drawing_revision != d.revision ||
        preview->frame != canvas.frame || preview->onion != canvas.onion ||
        preview->textures.service != service) {
        preview.reset();  // its textures go before new ones are made
        preview = std::make_unique<GradientPreview>();
        preview->scale = scale;
        preview->drawing_revision = d.revision;
        preview->frame = canvas.frame;
        preview->onion = canvas.onion;
        preview->small = shrunk_shell(doc, scale);
        preview->textures.service = service;
    }
    GradientPreview& p = *preview;

    // 2. The tiles on screen.
    const std::vector<TileKey> visible =
        preview_tiles_on_screen(*d.view, rect, doc.width, doc.height, scale);
    std::vector<TileKey> fresh;
    for (const TileKey k : visible) {
        // `shrunk` only grows while the preview lives, so a tile that scrolls away and returns is
        // not shrunk twice.
        if (!p.shrunk.contains(k)) fresh.push_back(k);
    }
    if (!fresh.empty()) shrink_into(p, doc, fresh);

    // Pressed but not moved yet: the drawing is shrunk in the press's frame, so that the first
    // move's frame only renders.
    if (!g->live_stroke) {
        // With `shown` empty, preview_covers is false for each tile, and the next move counts as a
        // changed gradient.
        p.shown.clear();
        return;
    }

    // 3. Rendered: all of them for a changed gradient, else the newcomers.
    const Vec2 start = g->gradient_start, end = g->gradient_end;
    const bool radial = app.settings.fill_mode == FillMode::RadialGradient;
    const Rgb colour = g->live_stroke->colour;
    const bool changed = p.shown.empty() || p.start != start || p.end != end ||
                         p.radial != radial || p.colour != colour;
    std::vector<TileKey> render;
    for (const TileKey k : visible) {
        if (changed || !p.shown.contains(k)) render.push_back(k);
    }
    p.start = start;
    p.end = end;
    p.radial = radial;
    p.colour = colour;
    // Replaced, not extended: a tile that left the screen may miss a gradient change, so it has to
    // be rendered again on its return.
    p.shown = TileKeySet(visible.begin(), visible.end());
    if (render.empty()) return;

    Stroke stroke = gradient_stroke(p.small, colour);
    std::vector<TileKey> covered;
    for (const TileKey k : render) {
        // A selection without a tile here selects nothing in it, so the gradient skips it; the
        // tile is still rendered below, showing the layers alone.
        if (!p.small.selection || p.small.selection->contains(k)) covered.push_back(k);
    }
    const float inv = 1.0f / float(scale);
    // The ends go from canvas to preview pixels: (800, 400) at scale 4 becomes (200, 100).
    cover_gradient(stroke, covered, {start.x * inv, start.y * inv}, {end.x * inv, end.y * inv},
                   radial);
    auto pictures = parallel_map_ordered(render, [&](TileKey k) {
        return std::pair{k, render_tile(p.small, k, &stroke, p.frame, p.onion, 0)};
    });
    upload_tile_pictures(p.textures, *service, pictures, PREVIEW_TEXTURE_PREFIX);
}

bool preview_covers(const GradientPreview& preview, TileKey key) {
    const auto s = int32_t(preview.scale);
    // At scale 4, canvas columns 4 to 7 share preview column 1. Negative keys are refused first,
    // as -1 / 4 is 0 in C++ and would match the first tile.
    return key.tx >= 0 && key.ty >= 0 && preview.shown.contains({key.tx / s, key.ty / s});
}

}  // namespace ivelorn
