// What the layers, brushes and colour panels keep between frames: the textures of their pictures,
// the icons they draw, and the state of an edit under way. Made on first use; it lives as long as
// the App.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/tile.h"
#include "ui/icons.h"
#include "ui/texture_cache.h"

namespace ivelorn {

struct App;

// What a layer thumbnail was made from. Holding the layer's tiles keeps their addresses from being
// reused and makes any later write copy a tile first, so comparing the maps finds every change.
struct ThumbnailStamp {
    uint64_t drawing_revision = 0;
    uint32_t canvas_width = 0, canvas_height = 0;
    TileMap<Tile> tiles;
};

struct PanelState {
    explicit PanelState(std::shared_ptr<TextureService> textures);

    IconCache icons;
    TextureCache<ThumbnailStamp> thumbnails;  // key: the drawing and the layer id
    TextureCache<bool> previews;              // key: the preset's content and the text colour
    // True from the first change of the active layer's properties until the pointer is let go
    // and no text field has the focus: the whole edit is one undo step.
    bool layer_edit_in_progress = false;
    // The hue the colour square and bar last set: grey and black have none of their own.
    std::optional<float> picker_hue;
    // The hex field's text while it has the focus (it may not be a colour yet).
    std::optional<std::string> hex_edit_text;
    // The top-left corner of the sheet a panel last drew into, in screen points: scripted checks
    // place their clicks from it.
    float sheet_x = 0.0f, sheet_y = 0.0f;
};

// The App's panel state, made with the GPU's texture service on first use.
PanelState& panel_state(App& app);

// The panel state at the start of a panel's frame: notes where the sheet is.
PanelState& begin_panel(App& app);

// Once a frame before the panels: the pictures no panel drew in the frame before give their
// textures back (a closed sheet, a deleted layer, another drawing, an edited preset).
void drop_undrawn_pictures(App& app);

// The thumbnail of layer `index` of the open drawing, marked as drawn. It is made anew only when
// the layer's tiles or the canvas size changed since it was made: a change elsewhere in the
// drawing leaves it alone.
const TextureCache<ThumbnailStamp>::Entry& layer_thumbnail_entry(App& app, PanelState& ps,
                                                                 size_t index);

}  // namespace ivelorn
