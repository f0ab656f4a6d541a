// The canvas-size dialog, a small window in the middle of the screen while the App holds its
// state and a drawing is open. Each frame:
//   1. the fields, Keep proportions and Resize the picture too;
//   2. Apply or Cancel (Escape cancels; Enter does nothing by itself);
//   3. Apply during a stroke waits for its release; then the drawing is resized.
#include "app/workspace/canvas_size_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/frame_steps.h"
#include "app/pending_work.h"
#include "app/workspace/view.h"
#include "app/workspace/workspace.h"
#include "engine/layer_ops.h"
#include "engine/numeric.h"
#include "ui/drag_field.h"
#include "ui/escape_key.h"
#include "ui/floating_layers.h"
#include "ui/i18n.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr float CONTENT_WIDTH = 320.0f;
constexpr float FIELD_WIDTH = 100.0f;
constexpr uint32_t SIDE_MIN = 1;
constexpr uint32_t SIDE_MAX = MAX_CANVAS_SIDE;

// None keeps the dialog open for another frame.
enum class DialogResult { None, Cancel, Apply };

// Reserves the text's place in the layout first, then paints it at that place through the draw
// list. The end pointer is passed because a string_view need not end in a null character.
void text(std::string_view s, FontFamily family, float size, Color32 colour) {
    const Interaction r = reserve("canvas_size_text", text_size(family, size, s), Sense::Hover);
    ImGui::GetWindowDrawList()->AddText(widget_font(family, size), size, r.min,
                                        straight_u32(colour), s.data(), s.data() + s.size());
}

// A text centred on a row of `height`, then the next item on the same row.
void row_text(std::string_view s, float height, const ThemeColors& c) {
    // The cursor goes down by half the spare height, for example 2 points for a 16-point text in a
    // 20-point row. It is set back to y at the end, so that the next item starts at the top of the
    // row and not at the text's offset.
    const float y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y + (height - text_size(FontFamily::Proportional, 13.0f, s).y) / 2);
    text(s, FontFamily::Proportional, 13.0f, c.text_secondary);
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::SetCursorPosY(y);
}

bool side_field(const char* id, uint32_t& value) {
    return drag_field(id, value, 1.0f, SIDE_MIN, SIDE_MAX, FIELD_WIDTH, "%u px");
}

// Draws the widgets and edits the state in place, but never applies or closes anything itself;
// canvas_size_dialog acts on the returned result after the window has ended.
DialogResult dialog_content(CanvasSizeState& s, uint32_t canvas_w, uint32_t canvas_h,
                            const ThemeColors& c) {
    text(tr("Canvas size"), FontFamily::SansSemibold, 15.0f, c.text_primary);
    ImGui::Dummy(ImVec2(CONTENT_WIDTH, 10.0f));
    const float field_h = ImGui::GetFrameHeight();
    row_text(tr("Width"), field_h, c);
    const bool width_changed = side_field("##canvas-width", s.width);
    ImGui::SameLine(0.0f, 16.0f);
    row_text(tr("Height"), field_h, c);
    const bool height_changed = side_field("##canvas-height", s.height);
    // Both fields are already drawn at this point, so the side computed here appears in the next
    // frame.
    keep_proportions(s, width_changed, height_changed, canvas_w, canvas_h);
    ImGui::Dummy(ImVec2(CONTENT_WIDTH, 6.0f));
    toggle_switch(s.keep_proportions, c);
    ImGui::SameLine(0.0f, 8.0f);
    row_text(tr("Keep proportions"), 20.0f, c);
    ImGui::NewLine();
    toggle_switch(s.resize_picture, c);
    ImGui::SameLine(0.0f, 8.0f);
    row_text(tr("Resize the picture too"), 20.0f, c);
    ImGui::NewLine();
    text(s.resize_picture ? tr("The drawing is scaled to the new size.")
                          : tr("The canvas is cut or extended around the centre."),
         FontFamily::Proportional, 11.5f, c.text_tertiary);
    ImGui::Dummy(ImVec2(CONTENT_WIDTH, 14.0f));
    DialogResult result = DialogResult::None;
    if (text_button(tr("Apply"), std::nullopt, true, true, c).clicked) result = DialogResult::Apply;
    ImGui::SameLine(0.0f, 8.0f);
    if (text_button(tr("Cancel"), std::nullopt, true, false, c).clicked) {
        result = DialogResult::Cancel;
    }
    // Escape is asked for only when no button was clicked, so a click on Apply in the same frame
    // wins.
    if (result == DialogResult::None && escape_pressed()) result = DialogResult::Cancel;
    return result;
}

}  // namespace

uint32_t proportional_side(uint32_t changed, uint32_t changed_before, uint32_t other_before) {
    // On a 1920 x 1080 canvas, width 960 gives height 540. On a 16384 x 1 canvas, width 100 gives
    // 0.006, which rounds to 0 and is raised to 1. sat_cast keeps a value too large for the type
    // from being an undefined conversion.
    const float v = std::round(float(other_before) * float(changed) / float(changed_before));
    return std::clamp(sat_cast<uint32_t>(v), SIDE_MIN, SIDE_MAX);
}

void keep_proportions(CanvasSizeState& s, bool width_changed, bool height_changed,
                      uint32_t canvas_w, uint32_t canvas_h) {
    if (!s.keep_proportions) return;
    if (width_changed) {
        // The ratio comes from the canvas and not from the other field, so rounding errors do not
        // pile up while a field is being dragged.
        s.height = proportional_side(s.width, canvas_w, canvas_h);
    } else if (height_changed) {
        s.width = proportional_side(s.height, canvas_h, canvas_w);
    }
}

void open_canvas_size_dialog(App& app) {
    if (!app.drawing) return;
    const Document& doc = app.drawing->document;
    // A dialog that is already open starts over: its edits and a waiting Apply are replaced.
    workspace(app).canvas_size_state = CanvasSizeState{doc.width, doc.height, false, true};
}

// True means there is nothing left to wait for, also when there was nothing to do, and the caller
// may close the dialog. False asks it to try again later.
bool apply_canvas_size(App& app, const CanvasSizeState& s) {
    if (!app.drawing) return true;
    if (stroke_is_live(*app.drawing)) return false;
    // Clamped before the comparison, so a size that only differs by being out of range counts as
    // unchanged.
    const uint32_t w = std::clamp(s.width, SIDE_MIN, SIDE_MAX);
    const uint32_t h = std::clamp(s.height, SIDE_MIN, SIDE_MAX);
    if (w == app.drawing->document.width && h == app.drawing->document.height) return true;
    resize_canvas_edit(app, w, h, s.resize_picture);
    return true;
}

void resize_canvas_edit(App& app, uint32_t width, uint32_t height, bool resize_picture) {
    // The transform and the adjustment were set up for the old size: they become their own
    // undo steps first.
    if (!begin_edit(app)) return;
    // The old size is read only after begin_edit, which may have changed the document by
    // committing pending work.
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    // The offset is taken from the size the canvas really gets, so that the picture stays
    // centred when a side is clamped.
    const uint32_t w = std::clamp(width, SIDE_MIN, SIDE_MAX);
    const uint32_t h = std::clamp(height, SIDE_MIN, SIDE_MAX);
    // Signed 64-bit arithmetic keeps a shrinking side from wrapping round. The half is cut towards
    // zero: 100 to 151 gives 25, and 151 to 100 gives -25.
    const auto dx = int32_t((int64_t(w) - int64_t(doc.width)) / 2);
    const auto dy = int32_t((int64_t(h) - int64_t(doc.height)) / 2);
    resize_canvas(doc, w, h, resize_picture, dx, dy);
    // The old pan and zoom belonged to the old size.
    d.view.reset();
    commit_edit_whole(d);
}

void canvas_size_dialog(App& app, platform::WindowShell&) {
    // With no drawing the dialog's state is dropped instead of shown.
    if (!app.drawing) workspace(app).canvas_size_state.reset();
    if (!workspace(app).canvas_size_state) return;
    CanvasSizeState& s = *workspace(app).canvas_size_state;
    // While it waits for the stroke, the dialog is not drawn and its values stay as they were on
    // Apply. The resize is tried again in each frame until it goes through.
    if (s.apply_after_stroke) {
        if (apply_canvas_size(app, s)) workspace(app).canvas_size_state.reset();
        return;
    }
    const ThemeColors& c = *app.theme_colors;
    const Document& doc = app.drawing->document;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Set in every frame with the pivot at the window's middle, because the automatic size can
    // change with the texts.
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    push_floating_frame(c, ImVec2(20.0f, 20.0f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    DialogResult result = DialogResult::None;
    if (ImGui::Begin("##canvas-size", nullptr, flags)) {
        keep_on_layer(UiLayer::Middle);
        draw_frame_shadow(c);
        result = dialog_content(s, doc.width, doc.height, c);
    }
    // ImGui wants End after every Begin, even one that returned false, and the pushed frame style
    // has to be popped on both paths too.
    ImGui::End();
    pop_floating_frame();
    // `s` refers into the state that reset destroys, so closing waits until the window is finished
    // and nothing reads `s` afterwards.
    if (result == DialogResult::Cancel) {
        workspace(app).canvas_size_state.reset();
    } else if (result == DialogResult::Apply) {
        if (apply_canvas_size(app, s)) {
            workspace(app).canvas_size_state.reset();
        } else {
            // The state was not reset on this path, so `s` is still valid and carries the request
            // into the next frames.
            s.apply_after_stroke = true;
        }
    }
}

}  // namespace ivelorn
