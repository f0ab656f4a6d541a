#include "app/layer_actions.h"

#include <algorithm>

#include "app/pending_work.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/tool_facts.h"
#include "app/workspace/view.h"
#include "app/workspace/workspace.h"
#include "engine/bounds.h"
#include "engine/layer_ops.h"
#include "engine/stroke_apply.h"

namespace ivelorn {
namespace {

// The settings keep both indices inside the list; an emptied list gets the presets back rather
// than leaving the tools without a brush.
Brush& preset_at(App& app, uint64_t index) {
    auto& list = app.settings.brushes;
    if (list.empty()) list = default_brushes();
    return list[std::min<uint64_t>(index, list.size() - 1)];
}

Brush preset_copy(const App& app, uint64_t index) {
    const auto& list = app.settings.brushes;
    if (list.empty()) return Brush{};
    return list[std::min<uint64_t>(index, list.size() - 1)];
}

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
            if (const auto rect = content_bounds(sel, doc.layers)) crop_canvas(doc, *rect);
            break;
        }
    }
}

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
            return doc.active + 1 < doc.layers.size();
        default:
            return true;
    }
}

Brush round_brush(float size, const RoundBrushShape& shape) {
    Brush b;
    b.name = "Round";
    b.size = size;
    b.opacity = 1.0f;
    b.flow = 1.0f;
    b.hardness = shape.hardness;
    b.spacing = 0.1f;
    b.size_pressure = shape.size_pressure;
    b.flow_pressure = shape.flow_pressure;
    b.streamline = 0.3f;
    return b;
}

void layer_action(App& app, LayerAction action) {
    if (!app.drawing || stroke_is_live(*app.drawing)) return;
    // The pending work becomes its own undo step even when the action then does not apply.
    commit_pending_work(app);
    OpenDrawing& d = *app.drawing;
    if (!layer_action_applies(d.document, action) || !begin_edit(app)) return;
    apply_action(d.document, action);
    if (refits_view(action)) d.view.reset();
    commit_edit_whole(d);
}

Brush active_brush(const App& app) {
    const Settings& s = app.settings;
    const ToolFacts& tool = tool_facts(workspace(app).tool);
    if (tool.round) return round_brush(s.*tool.size, *tool.round);
    Brush b = preset_copy(app, s.*tool.preset);
    if (tool.size) b.size = s.*tool.size;
    if (tool.opacity) b.opacity = s.*tool.opacity;
    return b;
}

float& active_tool_size(App& app) {
    const ToolFacts& tool = tool_facts(workspace(app).tool);
    if (tool.size) return app.settings.*tool.size;
    return preset_at(app, app.settings.*tool.preset).size;
}

float& active_tool_opacity(App& app) {
    const ToolFacts& tool = tool_facts(workspace(app).tool);
    if (tool.opacity) return app.settings.*tool.opacity;
    return preset_at(app, app.settings.*tool.preset).opacity;
}

void paint_stroke_points(App& app, std::span<const StrokeSample> samples) {
    const Brush brush = active_brush(app);
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    if (doc.active >= doc.layers.size()) return;
    commit_pending_work(app);
    begin_edit(d);
    Layer& layer = doc.layers[doc.active];
    Stroke s = stroke_new(brush, app.settings.color, active_tool_facts(app).erases,
                          layer.alpha_lock, doc.width, doc.height);
    if (doc.selection) s.selection = *doc.selection;
    s.symmetry = app.settings.symmetry;
    for (const StrokeSample& sample : samples)
        stroke_add_point(s, sample.x, sample.y, sample.pressure);
    stroke_finish(s);
    commit_edit(d, commit_stroke(s, layer));
}

}  // namespace ivelorn
