#include "ui/escape_key.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace ivelorn {
namespace {

// The frame route_escape last ran in, and whether it gave that frame's press away.
struct RoutedEscape {
    int frame = -1;
    bool taken = false;
};
RoutedEscape g_routed;

bool escape_went_down() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
}

bool text_field_edited() {
    const ImGuiContext& g = *GImGui;
    return g.ActiveId != 0 && ImGui::GetInputTextState(g.ActiveId) != nullptr;
}

}  // namespace

void route_escape() {
    g_routed = {ImGui::GetFrameCount(), false};
    if (!escape_went_down()) return;
    if (text_field_edited()) {
        g_routed.taken = true;
        return;
    }
    ImGuiContext& g = *GImGui;
    if (g.OpenPopupStack.Size == 0) return;
    // A modal question answers Escape itself, as its Cancel.
    const ImGuiWindow* top = g.OpenPopupStack.back().Window;
    if (top && (top->Flags & ImGuiWindowFlags_Modal)) return;
    ImGui::ClosePopupToLevel(g.OpenPopupStack.Size - 1, true);
    g_routed.taken = true;
}

bool escape_pressed() {
    if (!escape_went_down()) return false;
    return !(g_routed.frame == ImGui::GetFrameCount() && g_routed.taken);
}

void take_escape() {
    g_routed = {ImGui::GetFrameCount(), true};
}

}  // namespace ivelorn
