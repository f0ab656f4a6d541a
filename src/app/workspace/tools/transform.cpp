/*
 * Lifts pixels out of the active layer into a pending transform, changes its pose from the bar,
 * and finally puts the layer back and, if asked, writes the moved pixels. The pending state lives
 * in the drawing's transform pointer: lift_transform fills it, transform_bar_action edits its
 * pose, and end_transform takes it out. Until then the document's layer is hidden or lacks its
 * selected part, so each lift has to be matched by an end_transform to get it back. The preview
 * helpers make a small picture for the screen only; the final pixels are resampled from the full
 * tiles.
 */
#include "app/workspace/tools/transform.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/workspace/shrink_tiles.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/workspace.h"
#include "engine/blend.h"
#include "engine/bounds.h"
#include "engine/filter.h"
#include "engine/resample.h"
#include "engine/selection.h"
#include "ui/gl_textures.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

// The toast's clock: the toolkit's time when there is a toolkit (set_tool has no frame at hand).
double toast_time() {
    return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0;
}

// Returns false in every case, so that a caller can show the toast and refuse in one statement.
bool refuse(App& app, const char* message) {
    set_status_message(app, std::string(tr(message)), toast_time());
    return false;
}

// A pose the resampler can write: finite, and no axis squashed to nothing. Anything else would
// wipe the picture, so it cancels instead.
bool pose_writable(const TransformPose& p) {
    const float v[] = {p.pivot.x, p.pivot.y, p.translation.x, p.translation.y,
                       p.scale.x, p.scale.y, p.rotation};
    return std::all_of(std::begin(v), std::end(v), [](float x) { return std::isfinite(x); }) &&
           p.scale.x != 0.0f && p.scale.y != 0.0f;
}

// The selection moved like the pixels: its coverage rides through the resampler as the alpha of
// an RGBA tile (all four channels alike, so premultiplying changes nothing).
std::optional<TileMap<MaskTile>> moved_selection(const TileMap<MaskTile>& sel,
                                                 const TransformParams& t, uint32_t w, uint32_t h) {
    // The resampler takes layers, so the mask is dressed up as one for the trip.
    Layer carrier;
    for (const auto& [key, mask] : sel) {
        Tile& tile = tile_mut(carrier.tiles, key);
        for (size_t i = 0; i < TILE_PIXELS; ++i) {
            std::fill_n(&tile.px[i * 4], 4, mask->v[i]);
        }
    }
    TileMap<MaskTile> out;
    for (const auto& [key, tile] : transform_layer(carrier, t, w, h)) {
        MaskTile m;
        bool any = false;
        for (size_t i = 0; i < TILE_PIXELS; ++i) {
            m.v[i] = tile->px[i * 4 + 3];
            any = any || m.v[i] != 0;
        }
        // Tiles that came out with no coverage are left out of the map, which makes an empty map
        // mean that nothing is selected any more.
        if (any) out.emplace(key, Shared<MaskTile>::copy_of(m));
    }
    // A selection moved wholly off the canvas becomes no selection, rather than one that covers
    // nothing.
    if (out.empty()) return std::nullopt;
    return out;
}

// The lifted part, moved, laid over the rest of the layer.
TileMap<Tile> moved_over_rest(TileMap<Tile> rest, const Layer& lifted, const TransformParams& t,
                              uint32_t w, uint32_t h) {
    // Only tiles the moved part reaches are touched; the others pass through from rest unchanged.
    for (const auto& [key, tile] : transform_layer(lifted, t, w, h)) {
        Tile& dst = tile_mut(rest, key);
        blend_tile(dst.px, tile->px, 1.0f, BlendMode::Normal, false);
    }
    return rest;
}

}  // namespace

// An id of 0 means no texture, so a second reset does nothing.
void PreviewTexture::reset() {
    if (id_ != 0) gl_texture_service()->release(id_);
    id_ = 0;
}

// The pivot is not compared, because without a scale or a rotation it moves nothing. A full turn
// of 2π does count as a change.
bool pose_changed(const TransformPose& p) {
    // Written as "not equal to the identity" so that NaN counts as a change.
    return !(p.translation.x == 0.0f) || !(p.translation.y == 0.0f) || !(p.scale.x == 1.0f) ||
           !(p.scale.y == 1.0f) || !(p.rotation == 0.0f);
}

TransformParams transform_params(const TransformPose& p) {
    return {p.pivot.x, p.pivot.y, p.translation.x, p.translation.y,
            p.scale.x, p.scale.y, p.rotation};
}

namespace {

// A side of the preview: integer arithmetic, so the longer side comes out at exactly `limit`.
uint32_t preview_side(uint32_t side, uint32_t longer, uint32_t limit) {
    // For a 6000 x 4000 picture and a limit of 2048 the sides become 2048 and 4000 * 2048 / 6000 =
    // 1365. The product is taken in 64 bits so that a long side cannot wrap, and a 3 pixel side
    // next to one of 10000 would truncate to 0, hence the minimum of 1.
    return std::max<uint32_t>(1, uint32_t(uint64_t{side} * limit / longer));
}

}  // namespace

RgbaImage transform_preview(RgbaImage picture, uint32_t limit) {
    const uint32_t longer = std::max(picture.width, picture.height);
    // Beyond this test the longer side is greater than the limit and so not zero, which
    // preview_side needs for its division.
    if (longer <= limit || longer == 0) return picture;
    return resample_rgba(picture, preview_side(picture.width, longer, limit),
                         preview_side(picture.height, longer, limit), ResampleFilter::Triangle);
}

RgbaImage lifted_preview(const TileMap<Tile>& tiles, Rect b, uint32_t limit) {
    const auto w = uint32_t(b.x1 - b.x0), h = uint32_t(b.y1 - b.y0);
    const uint32_t longer = std::max(w, h);
    // k becomes the largest power of two, up to 256, that still leaves the longer side at or above
    // the limit. With 10000 pixels and a limit of 2048, k goes 1, 2, 4 and stops, as 8 * 2048 is
    // more than 10000; the shrunk side of about 2500 is then resampled down, never up.
    int32_t k = 1;
    while (k < 256 && uint64_t(k) * 2 * limit <= longer) k *= 2;
    if (k == 1)
        return transform_preview(
            RgbaImage{w, h, picture_bytes(crop_layer_region(tiles, b.x0, b.y0, w, h))}, limit);
    // The origin moves down to a multiple of k and the cell counts round up, so that partly
    // covered cells at both ends are kept. Bounds 10 to 10010 with k = 4 start at 8 and take
    // (10002 + 3) / 4 = 2501 cells.
    const int32_t x0 = align_down(b.x0, k), y0 = align_down(b.y0, k);
    const auto sw = uint32_t((b.x1 - x0 + k - 1) / k), sh = uint32_t((b.y1 - y0 + k - 1) / k);
    const RgbaImage small{sw, sh, picture_bytes(shrink_tiles(tiles, x0, y0, k, sw, sh))};
    // The final size comes from the unaligned width and height, so it agrees with what
    // transform_preview would give.
    return resample_rgba(small, preview_side(w, longer, limit), preview_side(h, longer, limit),
                         ResampleFilter::Triangle);
}

// Scales about the pivot, then rotates about it, then translates. With pivot (10, 10), scale 2, a
// quarter turn and translation (5, 0), the point (12, 10) has u = 4 and v = 0 and lands at (15,
// 14).
Vec2 transform_point(const TransformPose& t, Vec2 p) {
    const float u = (p.x - t.pivot.x) * t.scale.x;
    const float v = (p.y - t.pivot.y) * t.scale.y;
    const float c = std::cos(t.rotation), s = std::sin(t.rotation);
    return {t.pivot.x + t.translation.x + u * c - v * s,
            t.pivot.y + t.translation.y + u * s + v * c};
}

bool lift_transform(App& app) {
    if (!app.drawing) return false;
    OpenDrawing& d = *app.drawing;
    // A second lift would start from a layer already hidden or split, so a pending transform is
    // simply kept.
    if (d.transform) return true;
    Document& doc = d.document;
    if (doc.active >= doc.layers.size()) return false;
    Layer& layer = doc.layers[doc.active];
    if (layer.locked) return refuse(app, LOCKED_LAYER_MESSAGE);
    std::optional<SplitLayer> split;
    if (doc.selection) split = split_layer_by_selection(layer.tiles, *doc.selection);
    // Refers to the split or to the layer's own tiles, so the bounds and the preview must be read
    // before those tiles are moved away below.
    const TileMap<Tile>& picture = split ? split->selected : layer.tiles;
    const std::optional<Rect> b = layer_content_bounds(picture);
    if (!b) return refuse(app, NOTHING_TO_TRANSFORM_MESSAGE);

    // Only the bounds are read: a small part of a large canvas stays small.
    TransformState t;
    t.preview = lifted_preview(picture, *b, TRANSFORM_PREVIEW_SIDE);
    t.was_visible = layer.visible;
    if (split) {
        // tiles_before and lifted are set only for a selection; end_transform tells the two kinds
        // of lift apart by them.
        t.tiles_before = layer.tiles;
        layer.tiles = std::move(split->unselected);
        Layer lifted;
        lifted.tiles = std::move(split->selected);
        t.lifted = std::move(lifted);
    } else {
        // Without a selection the pixels stay in the layer, which is only hidden, so there is
        // nothing to copy.
        layer.visible = false;
    }
    t.layer = doc.active;
    t.source_rect = {float(b->x0), float(b->y0), float(b->x1), float(b->y1)};
    t.pose.pivot = {(t.source_rect.x0 + t.source_rect.x1) / 2.0f,
                    (t.source_rect.y0 + t.source_rect.y1) / 2.0f};
    t.start_params = t.pose;
    d.transform = std::make_unique<TransformState>(std::move(t));
    // The lift is no undo step, but the picture on the canvas has changed.
    commit_edit_whole(d);
    return true;
}

void end_transform(App& app, bool commit) {
    if (!app.drawing || !app.drawing->transform) return;
    OpenDrawing& d = *app.drawing;
    TransformState t = std::move(*d.transform);
    d.transform.reset();
    Document& doc = d.document;
    // An unchanged pose, or one the resampler cannot write, takes the same path as a cancel: the
    // layer comes back and no undo step is made.
    const bool write = commit && pose_changed(t.pose) && pose_writable(t.pose);
    const TransformParams params = transform_params(t.pose);
    if (t.layer < doc.layers.size()) {
        Layer& layer = doc.layers[t.layer];
        layer.visible = t.was_visible;
        TileMap<Tile> rest;
        // Puts the full tiles back into the layer and keeps what had remained there, the base for
        // the moved part. After a whole-layer lift rest stays empty and unused.
        if (t.tiles_before) rest = std::exchange(layer.tiles, std::move(*t.tiles_before));
        if (write) {
            begin_edit(d);  // the snapshot holds the layer as it was before the lift
            // Looked up again because begin_edit is handed the whole drawing, layers included.
            Layer& target = doc.layers[t.layer];
            if (t.lifted) {
                target.tiles =
                    moved_over_rest(std::move(rest), *t.lifted, params, doc.width, doc.height);
                // The selection changes between begin_edit and commit_edit_whole, in the same edit
                // as the pixels, and gets a new id for its new coverage.
                if (doc.selection) {
                    doc.selection = moved_selection(*doc.selection, params, doc.width, doc.height);
                    if (doc.selection) doc.selection_id = next_selection_id();
                }
            } else {
                target.tiles = transform_layer(target, params, doc.width, doc.height);
            }
            commit_edit_whole(d);
        } else {
            // With no edit to commit, the canvas still shows the layer without its lifted pixels
            // and has to be redrawn.
            invalidate_canvas(*d.tile_cache, int32_t(doc.width), int32_t(doc.height));
        }
    }
    t.texture.reset();
    // The transform is over, so set_tool's own end_transform finds nothing to do.
    if (is_active_tool(app, Tool::Transform)) set_tool(app, workspace(app).previous_tool);
}

void transform_bar_action(App& app, TransformBarAction action) {
    if (!app.drawing || !app.drawing->transform) return;
    // Cancel and Apply destroy the state this reference points into, so pose must not be used
    // after them.
    TransformPose& pose = app.drawing->transform->pose;
    switch (action) {
        case TransformBarAction::FlipHorizontal:
            // The sign flips the picture along its own axis about the pivot, before the rotation,
            // so a turned picture mirrors in its own frame.
            pose.scale.x = -pose.scale.x;
            break;
        case TransformBarAction::FlipVertical:
            pose.scale.y = -pose.scale.y;
            break;
        case TransformBarAction::Reset:
            // Only the pivot survives, so applying right after a reset counts as no change and
            // writes nothing.
            pose = TransformPose{pose.pivot, {}, {1.0f, 1.0f}, 0.0f};
            break;
        case TransformBarAction::Cancel:
            end_transform(app, false);
            break;
        case TransformBarAction::Apply:
            end_transform(app, true);
            break;
    }
}

void transform_press(App&, const ToolPress&) {}
void transform_drag(App&, const ToolDrag&) {}
void transform_release(App&, platform::Modifiers) {}
void transform_cancel(App&) {}

}  // namespace ivelorn
