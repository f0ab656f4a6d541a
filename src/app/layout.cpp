// The layout of the screen: the home screen, or the workspace around the canvas.
#include "app/layout.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "app/app.h"
#include "app/autosave.h"
#include "app/frame_steps.h"
#include "app/pending_work.h"
#include "app/workers.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/panel_state.h"
#include "app/workspace/panels.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/tool_facts.h"
#include "ui/gl_textures.h"
#include "ui/i18n.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

// The code places the panels anew each frame, so they neither move nor save their position.
// NoBringToFrontOnFocus keeps a click on the canvas panel from raising it over the windows on top.
constexpr ImGuiWindowFlags PANEL_FLAGS =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoNavFocus;

// Rounds to the nearest 1/32: 10.02 * 32 = 320.64, rounded to 321, gives 10.03125.
float to_32nd(float v) {
    return std::round(v * 32.0f) / 32.0f;
}

constexpr float TOOLBAR_HEIGHT = 52.0f;
constexpr float FLIPBOOK_BAR_HEIGHT = 44.0f;

// A panel over `r`, filled with `fill`.
bool begin_panel(const char* id, ViewRect r, Color32 fill, ImVec2 padding) {
    ImGui::SetNextWindowPos(ImVec2(r.x0, r.y0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(r.width(), r.height()), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, straight_vec4(fill));
    // ImGui::End must follow whatever Begin returns, so the callers put it outside their if. Begin
    // reads the style values; popping them straight after leaves the widgets inside with the
    // normal style.
    const bool open = ImGui::Begin(id, nullptr, PANEL_FLAGS);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    return open;
}

// The central panel's body while a drawing is open.
void canvas_panel(App& app, platform::WindowShell& shell, FrameEvents events) {
    canvas_view(app, shell, events);
}

}  // namespace

ViewRect content_rect() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    return {to_32nd(vp->WorkPos.x), to_32nd(vp->WorkPos.y), to_32nd(vp->WorkPos.x + vp->WorkSize.x),
            to_32nd(vp->WorkPos.y + vp->WorkSize.y)};
}

void layout_screen(App& app, platform::WindowShell& shell, FrameEvents events) {
    // Both calls come before the branch on the drawing, so they also run on the home screen.
    collect_released_textures();
    drop_undrawn_pictures(app);
    const ThemeColors& c = *app.theme_colors;
    ViewRect r = content_rect();
    if (!app.drawing) {
        if (begin_panel("##home", r, c.home_bg, ImVec2(36.0f, 28.0f))) home_screen(app, shell);
        ImGui::End();
        return;
    }
    // Each bar cuts its strip off `r` and the canvas gets the rest. A content area from y 0 to 800
    // leaves it 52 to 756 with both bars, and all of it when the UI is hidden.
    if (!app.ui_hidden) {
        const ViewRect top{r.x0, r.y0, r.x1, r.y0 + TOOLBAR_HEIGHT};
        if (begin_panel("##toolbar", top, c.bar_bg, ImVec2(0.0f, 0.0f))) toolbar(app, shell);
        ImGui::End();
        r.y0 = top.y1;
        if (app.drawing->document.anim) {
            const ViewRect bottom{r.x0, r.y1 - FLIPBOOK_BAR_HEIGHT, r.x1, r.y1};
            if (begin_panel("##flipbook-bar", bottom, c.bar_bg, ImVec2(8.0f, 0.0f))) {
                flipbook_bar(app, shell);
            }
            ImGui::End();
            note_bottom_bar(bottom.y0);  // the toast keeps above the bar
            r.y1 = bottom.y0;
        }
    }
    if (begin_panel("##canvas-panel", r, c.canvas_bg, ImVec2(0.0f, 0.0f))) {
        canvas_panel(app, shell, events);
    }
    ImGui::End();
    // The overlays need a drawing, so it is tested again after the canvas panel has run with the
    // App.
    if (app.ui_hidden || !app.drawing) return;

    // A pending transform shows its own bar in place of the options, and a pending adjustment
    // hides both the sliders and the options.
    if (!adjustment_pending(app) && active_tool_facts(app).side_sliders) side_sliders(app, shell);
    popup_sheet(app, shell);
    if (transform_pending(app)) transform_bar(app, shell);
    const bool has_options = active_tool_facts(app).options_body != OptionsBody::None;
    if (has_options && !transform_pending(app) && !adjustment_pending(app)) options_bar(app, shell);
}

// The keyboard focus ring: around the widget that holds keyboard focus (a text field shows its
// own caret instead), only while the window has the input focus.
void focus_ring(App& app, platform::WindowShell&) {
    const ImGuiContext& g = *GImGui;
    // NavId is 0 when no item has keyboard focus, and NavIdIsAlive says the item was submitted
    // this frame; without that test the ring could stay around a widget that is gone.
    if (!app.window_focused || g.NavId == 0 || g.NavDisableHighlight || !g.NavIdIsAlive) return;
    ImGuiWindow* window = g.NavWindow;
    if (!window || ImGui::GetIO().WantTextInput) return;
    // Dear ImGui keeps this rectangle relative to the window, one per navigation layer, so it is
    // shifted to screen coordinates.
    const ImRect rect = ImGui::WindowRectRelToAbs(window, window->NavRectRel[g.NavLayer]);
    if (rect.GetWidth() <= 0.0f || rect.GetHeight() <= 0.0f) return;
    // The window has ended: draw within its own rectangle, ring included.
    ImDrawList* list = window->DrawList;
    list->PushClipRect(window->OuterRectClipped.Min, window->OuterRectClipped.Max);
    list->AddRect(rect.Min, rect.Max, straight_u32(app.theme_colors->accent_wash_strong), 8.0f, 0,
                  3.0f);
    list->PopClipRect();
}

// While a save or export runs: a small label in the bottom-right corner, over everything.
void saving_label(App& app, platform::WindowShell&) {
    if (!save_in_flight(app)) return;
    const ThemeColors& c = *app.theme_colors;
    const ViewRect r = content_rect();
    // The pivot (1, 1) puts the window's bottom-right corner at this point, so the text grows left
    // and up. In a 1280 by 800 area at the origin that is (1264, 786).
    ImGui::SetNextWindowPos(ImVec2(r.x1 - 16.0f, r.y1 - 14.0f), ImGuiCond_Always,
                            ImVec2(1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, straight_vec4(c.text_secondary));
    // NoInputs lets clicks through to what lies below, and the Tooltip flag keeps the label above
    // ordinary windows.
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
        ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
        ImGuiWindowFlags_Tooltip;
    if (ImGui::Begin("##saving-label", nullptr, flags)) {
        const std::string_view text = tr("Saving…");
        // A string_view need not end in a null byte, so both ends are passed.
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
    }
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

}  // namespace ivelorn
