/*
 * Applies layers panel edits to the open drawing. Visibility and property changes pass begin_edit
 * before writing and finish in commit_edit_whole or mark_modified; selection only moves the active
 * index. Calls without a drawing or with an index past the last layer do nothing.
 */
#include "app/workspace/layer_properties.h"

#include "app/app.h"
#include "app/pending_work.h"

namespace ivelorn {

void toggle_layer_visibility(App& app, size_t layer) {
    if (!app.drawing || layer >= app.drawing->document.layers.size()) return;
    if (!begin_edit(app)) return;
    OpenDrawing& d = *app.drawing;
    d.document.layers[layer].visible = !d.document.layers[layer].visible;
    commit_edit_whole(d);
}

void select_layer(App& app, size_t layer) {
    if (!app.drawing || layer >= app.drawing->document.layers.size()) return;
    app.drawing->document.active = layer;
}

void apply_layer_properties(App& app, const Layer& copy, bool pointer_held, bool text_focused,
                            bool& in_progress) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    if (doc.active >= doc.layers.size()) return;
    const Layer& layer = doc.layers[doc.active];
    const bool name_differs = copy.name != layer.name;
    const bool picture_differs =
        copy.opacity != layer.opacity || copy.blend != layer.blend || copy.clip != layer.clip;
    const bool turns_reference_on = copy.reference && !layer.reference;
    const bool changed = name_differs || picture_differs || copy.alpha_lock != layer.alpha_lock ||
                         copy.locked != layer.locked || copy.reference != layer.reference;
    if (!changed) {
        // Between keystrokes the copy equals the layer; focus alone then keeps the edit open, so
        // the next letter joins the same undo step.
        if (!pointer_held && !text_focused) in_progress = false;
        return;
    }
    // A live stroke owns the drawing until its release.
    if (stroke_is_live(d)) return;
    // A refused begin_edit leaves both layer and flag untouched.
    if (!in_progress && !begin_edit(app)) return;
    // A switch changed with no button held leaves this false, so the next change calls begin_edit
    // again.
    in_progress = pointer_held || name_differs;
    // One reference layer at most.
    if (turns_reference_on) {
        // This clears the active layer too, so it must run before `reference` is copied below.
        for (Layer& l : doc.layers) l.reference = false;
    }
    Layer& target = doc.layers[doc.active];
    target.name = copy.name;
    target.opacity = copy.opacity;
    target.alpha_lock = copy.alpha_lock;
    target.clip = copy.clip;
    target.locked = copy.locked;
    target.reference = copy.reference;
    target.blend = copy.blend;
    if (picture_differs) {
        commit_edit_whole(d);
    } else {
        mark_modified(d);
    }
}

}  // namespace ivelorn
