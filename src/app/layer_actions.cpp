/*
 * Carries out the layer and canvas commands and the switch of the paper, each as one edit.
 * layer_action puts the engine's work between begin_edit and commit_edit_whole, and apply_action
 * maps the action to the change of the document. A command's condition is tested after the pending
 * work went in, so it sees the document the command will work on.
 */
#include "app/layer_actions.h"

#include <algorithm>

#include "app/pending_work.h"
#include "app/workspace/view.h"
#include "app/workspace/workspace.h"
#include "engine/bounds.h"
#include "engine/layer_ops.h"

namespace ivelorn {
namespace {

void apply_action(Document& doc, LayerAction action) {
    switch (action) {
        case LayerAction::AddLayer:
            add_layer(doc, unique_layer_name(doc.layers));
            break;
        case LayerAction::Duplicate:
            duplicate_layer(doc, doc.active);
            break;
        case LayerAction::Delete:
            delete_layer(doc, doc.active);
            break;
        case LayerAction::MergeDown:
            merge_layer_down(doc, doc.active);
            break;
        case LayerAction::MoveUp:
            move_layer(doc, doc.active, MoveDirection::Up);
            break;
        case LayerAction::MoveDown:
            move_layer(doc, doc.active, MoveDirection::Down);
            break;
        case LayerAction::ClearLayer:
            // Only the tiles go; the layer keeps its place. The index is tested because this case
            // reads the list itself.
            if (doc.active < doc.layers.size()) doc.layers[doc.active].tiles.clear();
            break;
        case LayerAction::FlipHorizontal:
            flip_canvas_horizontal(doc);
            break;
        case LayerAction::FlipVertical:
            flip_canvas_vertical(doc);
            break;
        case LayerAction::RotateClockwise:
            rotate_canvas_90(doc, true);
            break;
        case LayerAction::RotateCounterClockwise:
            rotate_canvas_90(doc, false);
            break;
        case LayerAction::Flatten:
            flatten_layers(doc);
            break;
        case LayerAction::CropToSelection: {
            std::optional<Rect> sel;
            if (doc.selection) sel = selection_bounds(*doc.selection);
            // Without a selection `sel` stays empty and only the layers can give a rectangle; when
            // content_bounds returns none, the canvas is not cropped.
            if (const auto rect = content_bounds(sel, doc.layers)) crop_canvas(doc, *rect);
            break;
        }
    }
}

// These can change the canvas's width and height, so the old view may no longer fit; flips keep
// the size and so the view.
bool refits_view(LayerAction action) {
    return action == LayerAction::RotateClockwise ||
           action == LayerAction::RotateCounterClockwise || action == LayerAction::CropToSelection;
}

}  // namespace

bool layer_action_applies(const Document& doc, LayerAction action) {
    switch (action) {
        case LayerAction::Delete:
            return doc.layers.size() > 1;
        case LayerAction::MergeDown:
        case LayerAction::MoveDown:
            return doc.active > 0;
        case LayerAction::MoveUp:
            // Adding to the index, not taking 1 from the size, keeps this right for an empty list,
            // where size - 1 would wrap.
            return doc.active + 1 < doc.layers.size();
        default:
            return true;
    }
}

void toggle_transparent_background(App& app) {
    if (!begin_edit(app)) return;
    OpenDrawing& d = *app.drawing;
    if (d.document.paper) {
        d.document.paper.reset();
    } else {
        d.document.paper = Rgb{255, 255, 255};
    }
    commit_edit_whole(d);
}

void layer_action(App& app, LayerAction action) {
    if (!app.drawing || stroke_is_live(*app.drawing)) return;
    // The pending work becomes its own undo step even when the action then does not apply.
    commit_pending_work(app);
    OpenDrawing& d = *app.drawing;
    // The condition comes first, so a refused command never begins an edit.
    if (!layer_action_applies(d.document, action) || !begin_edit(app)) return;
    apply_action(d.document, action);
    if (refits_view(action)) d.view.reset();
    commit_edit_whole(d);
}

}  // namespace ivelorn
