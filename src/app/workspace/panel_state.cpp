/*
 * Makes the panel state on demand, drops pictures that went undrawn, and serves layer thumbnails
 * from a cache. A thumbnail lookup runs from the cheapest test to the dearest: the drawing's
 * revision, then the canvas size and tile maps, then a new render.
 */
#include "app/workspace/panel_state.h"

#include <imgui.h>

#include "app/app.h"
#include "app/workspace/workspace.h"
#include "ui/gl_textures.h"
#include "ui/layer_thumbnail.h"

namespace ivelorn {

PanelState::PanelState(std::shared_ptr<TextureService> textures)
    : icons(textures), thumbnails(textures), previews(textures) {}

PanelState& panel_state(App& app) {
    std::shared_ptr<PanelState>& panels = workspace(app).panels;
    if (!panels) panels = std::make_shared<PanelState>(gl_texture_service());
    return *panels;
}

PanelState& begin_panel(App& app) {
    PanelState& ps = panel_state(app);
    const ImVec2 at = ImGui::GetWindowPos();
    ps.sheet_x = at.x;
    ps.sheet_y = at.y;
    return ps;
}

void drop_undrawn_pictures(App& app) {
    // Reads the pointer directly, since panel_state() would make the caches and ask for the
    // texture service just to find nothing to drop.
    PanelState* panels = workspace(app).panels.get();
    if (!panels) return;
    panels->thumbnails.end_frame();
    panels->previews.end_frame();
}

const TextureCache<ThumbnailStamp>::Entry& layer_thumbnail_entry(App& app, PanelState& ps,
                                                                 size_t index) {
    // The caller must have a drawing open and pass an index within its layers.
    const OpenDrawing& d = *app.drawing;
    const Document& doc = d.document;
    const Layer& layer = doc.layers[index];
    // Every drawing numbers its layers from the start again, so the key names the drawing too.
    const std::string key = std::to_string(app.drawing_serial) + "/" + std::to_string(layer.id);
    if (auto* e = ps.thumbnails.find(key)) {
        ThumbnailStamp& s = e->stamp;
        if (s.drawing_revision == d.revision) return *e;
        if (s.canvas_width == doc.width && s.canvas_height == doc.height &&
            same_tiles(s.tiles, layer.tiles)) {
            // Moving the stamp on lets the next lookup end at the revision test. With a stamp at
            // 7, a drawing at 9 and equal tiles, the stamp becomes 9 and the maps aren't compared
            // again until the next edit.
            s.drawing_revision = d.revision;
            return *e;
        }
    }
    const ThumbnailSize size = thumbnail_size(doc.width, doc.height);
    const std::vector<uint8_t> pixels = layer_thumbnail(doc, index);
    return ps.thumbnails.put(key, ThumbnailStamp{d.revision, doc.width, doc.height, layer.tiles},
                             "layer-thumb", size.width, size.height, pixels.data());
}

}  // namespace ivelorn
