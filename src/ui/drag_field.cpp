#include "ui/drag_field.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/repaint.h"

namespace ivelorn {
namespace {

// The toolkit's drag fields start moving once the pointer has gone half its drag threshold from
// the press; a hold that never went that far moved nothing and counts as a click.
constexpr float DRAG_START = 0.5f;

// The field just let go of a hold that was a click.
bool released_as_click() {
    const ImGuiIO& io = ImGui::GetIO();
    return ImGui::IsItemDeactivated() && io.MouseReleased[ImGuiMouseButton_Left] &&
           !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left,
                                            io.MouseDragThreshold * DRAG_START);
}

}  // namespace

bool drag_field(const char* id, uint32_t& value, float speed, uint32_t min, uint32_t max,
                float width, const char* format) {
    ImGui::SetNextItemWidth(width);
    const bool changed = ImGui::DragScalar(id, ImGuiDataType_U32, &value, speed, &min, &max, format,
                                           ImGuiSliderFlags_AlwaysClamp);
    value = std::clamp(value, min, max);
    if (released_as_click()) {
        // Focus asked for by code turns the field into its text field in the next frame, with
        // the text selected; that frame is wanted now, not at the next input.
        ImGui::SetKeyboardFocusHere(-1);
        ui_repaint_request().ask(0);
    }
    return changed;
}

}  // namespace ivelorn
