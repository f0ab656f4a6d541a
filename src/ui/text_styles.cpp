#include "ui/text_styles.h"

namespace ivelorn {

// ImGui has no per-widget minimum size, no separate menu margin and no default slider, combo or
// tooltip widths: our own widgets size themselves; only what ImGui can hold is set here.
void install_text_styles(ImGuiStyle& style) {
    style.ItemSpacing = ImVec2(8.0f, 6.0f);
    style.FramePadding = ImVec2(10.0f, 4.0f);
    style.WindowPadding = ImVec2(16.0f, 16.0f);
    style.IndentSpacing = 12.0f;
    style.ScrollbarSize = 6.0f;
    style.ScrollbarRounding = 3.0f;
}

}  // namespace ivelorn
