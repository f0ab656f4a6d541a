#include "ui/window_sizing.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace ivelorn {
namespace {

// The size of the contents a window laid out, measured as ImGui measures it at the start of the
// next frame for the window's size.
ImVec2 ideal_content_size(const ImGuiWindow& w) {
    const ImVec2 start = w.DC.CursorStartPos;
    return ImVec2(w.ContentSizeExplicit.x != 0.0f
                      ? w.ContentSizeExplicit.x
                      : IM_FLOOR(ImMax(w.DC.CursorMaxPos.x, w.DC.IdealMaxPos.x) - start.x),
                  w.ContentSizeExplicit.y != 0.0f
                      ? w.ContentSizeExplicit.y
                      : IM_FLOOR(ImMax(w.DC.CursorMaxPos.y, w.DC.IdealMaxPos.y) - start.y));
}

}  // namespace

bool windows_still_sizing() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImGuiWindow* w : g.Windows) {
        if (!w->Active || w->SkipItems || !(w->Flags & ImGuiWindowFlags_AlwaysAutoResize)) {
            continue;
        }
        const ImVec2 now = ideal_content_size(*w);
        if (now.x != w->ContentSizeIdeal.x || now.y != w->ContentSizeIdeal.y) return true;
    }
    return false;
}

}  // namespace ivelorn
