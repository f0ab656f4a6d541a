/*
 * Settles or sets aside the transform and adjustment held by the open drawing: begin_edit commits
 * them before its snapshot, while committed_document leaves the drawing alone and takes them back
 * in a copy.
 */
#include "app/pending_work.h"

#include <algorithm>

#include "app/app.h"
#include "app/workspace/adjustments.h"
#include "app/workspace/tools/transform.h"

namespace ivelorn {

void commit_pending_work(App& app) {
    end_transform(app, true);
    end_adjustment(app, true);
}

bool begin_edit(App& app) {
    if (!app.drawing || stroke_is_live(*app.drawing)) return false;
    // Comes after the stroke check, so that a refusal leaves pending work untouched, and before
    // the snapshot, which must already contain its result.
    commit_pending_work(app);
    begin_edit(*app.drawing);
    return true;
}

bool command_allowed(const App& app) {
    return app.drawing && !stroke_is_live(*app.drawing) && !transform_pending(app) &&
           !adjustment_pending(app);
}

bool transform_pending(const App& app) {
    return app.drawing && app.drawing->transform != nullptr;
}

bool adjustment_pending(const App& app) {
    return app.drawing && app.drawing->adjustment != nullptr;
}

Document committed_document(const OpenDrawing& d) {
    Document doc = document_clone(d.document);
    if (const auto& t = d.transform; t && t->layer < doc.layers.size()) {
        Layer& layer = doc.layers[t->layer];
        layer.visible = t->was_visible;
        if (t->tiles_before) layer.tiles = *t->tiles_before;
    }
    if (const auto& a = d.adjustment; a && !doc.layers.empty()) {
        // Written after the transform's tiles, so these win when both name one layer. The index is
        // capped: 5 with 3 layers gives 2.
        doc.layers[std::min(a->layer, doc.layers.size() - 1)].tiles = a->tiles_before;
    }
    return doc;
}

}  // namespace ivelorn
