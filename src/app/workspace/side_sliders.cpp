// The active tool's size and opacity as two vertical sliders at the left edge, each with a value
// bubble while it is hovered or held; while the size is dragged the bubble also shows the brush at
// its size on screen.
#include "app/workspace/side_sliders.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app.h"
#include "app/layer_actions.h"
#include "app/layout.h"
#include "app/workspace/panels.h"
#include "app/workspace/tools/tool_settings.h"
#include "engine/numeric.h"
#include "ui/floating_layers.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr float SLIDER_WIDTH = 30.0f;
constexpr float SLIDER_HEIGHT = 150.0f;
constexpr float SLIDER_GAP = 14.0f;
constexpr float TRACK_INSET = 8.0f;
// Moves smaller than this are the pointer resting, not a change.
constexpr float T_EPSILON = 0.0001f;
const float LN_1000 = std::log(1000.0f);

// Where the value sits on the slider (the thumb's centre).
float value_y(const Interaction& r, float t) {
    return r.max.y - TRACK_INSET - t * (r.max.y - r.min.y - 2.0f * TRACK_INSET);
}

void draw_slider(const Interaction& r, float t, const ThemeColors& c) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float cx = (r.min.x + r.max.x) / 2.0f;
    const float y = value_y(r, t);
    const ImVec2 top(cx - 3.0f, r.min.y + TRACK_INSET), bottom(cx + 3.0f, r.max.y - TRACK_INSET);
    list->AddRectFilled(top, bottom, straight_u32(c.slider_track), 3.0f);
    list->AddRectFilled(ImVec2(top.x, y), bottom, straight_u32(c.accent), 3.0f);
    const ImVec2 thumb_min(cx - 13.0f, y - 7.0f), thumb_max(cx + 13.0f, y + 7.0f);
    list->AddRectFilled(thumb_min, thumb_max, IM_COL32(255, 255, 255, 255), 7.0f);
    list->AddRect(thumb_min, thumb_max, IM_COL32(0, 0, 0, 60), 7.0f, 0, 0.5f);
}

// The value beside the slider, on top of everything; while the size is dragged, with the brush.
void draw_bubble(const Interaction& r, SliderKind kind, float t, float zoom, bool dragging,
                 const ThemeColors& c) {
    const std::string text = bubble_text(kind, t);
    const ImVec2 text_extent = text_size(FontFamily::SansMedium, 12.0f, text);
    float width = text_extent.x + 16.0f;
    float height = text_extent.y + 10.0f;
    const bool circle = kind == SliderKind::Size && dragging;
    const float radius = circle ? brush_circle_radius(zoom, t) : 0.0f;
    if (circle) {
        width += 2.0f * radius + 12.0f;
        height = std::max(height, 2.0f * radius + 12.0f);
    }
    const float cy = value_y(r, t);
    const ImVec2 min(r.max.x + 14.0f, cy - height / 2.0f), max(min.x + width, cy + height / 2.0f);
    ImDrawList* list = ImGui::GetForegroundDrawList();
    list->AddRectFilled(min, max, straight_u32(c.window_bg), 8.0f);
    list->AddText(widget_font(FontFamily::SansMedium, 12.0f), 12.0f,
                  ImVec2(min.x + 8.0f, cy - text_extent.y / 2.0f), straight_u32(c.text_primary),
                  text.data(), text.data() + text.size());
    if (circle) {
        list->AddCircle(ImVec2(max.x - 6.0f - radius, cy), radius, straight_u32(c.text_primary), 0,
                        1.0f);
    }
}

// One slider: reads and writes the value through t, and returns nothing; the value it shows is
// the one written this frame.
void side_slider(SliderKind kind, float& value, float zoom, const ThemeColors& c) {
    ImGui::PushID(int(kind));
    const Interaction r =
        reserve("side_slider", ImVec2(SLIDER_WIDTH, SLIDER_HEIGHT), Sense::ClickAndDrag);
    ImGui::PopID();
    float t = kind == SliderKind::Size ? size_to_t(value) : std::clamp(value, 0.0f, 1.0f);
    const ImGuiIO& io = ImGui::GetIO();
    if (r.pressed && ImGui::IsMousePosValid(&io.MousePos)) {
        const float pointer_t = t_at_pointer(io.MousePos.y, r.min.y, r.max.y);
        if (std::abs(pointer_t - t) > T_EPSILON) {
            t = pointer_t;
            value = kind == SliderKind::Size ? size_from_t(t) : opacity_from_t(t);
        }
    }
    draw_slider(r, t, c);
    if (r.hovered || r.pressed) draw_bubble(r, kind, t, zoom, r.pressed, c);
}

}  // namespace

float size_to_t(float size) {
    return std::clamp(std::log(std::max(size, 1.0f)) / LN_1000, 0.0f, 1.0f);
}

float size_from_t(float t) {
    return std::max(std::round(std::pow(1000.0f, t)), 1.0f);
}

float opacity_from_t(float t) {
    return std::clamp(t, 0.01f, 1.0f);
}

std::string bubble_text(SliderKind kind, float t) {
    if (kind == SliderKind::Size) return fmt::format("{} px", sat_cast<int64_t>(size_from_t(t)));
    // The value the slider writes, which stops at 1 % at the bottom.
    return fmt::format("{}%", sat_cast<int64_t>(std::round(100.0f * opacity_from_t(t))));
}

float t_at_pointer(float y, float top, float bottom) {
    return std::clamp((bottom - TRACK_INSET - y) / (bottom - top - 2.0f * TRACK_INSET), 0.0f, 1.0f);
}

float brush_circle_radius(float zoom, float t) {
    return std::clamp(zoom * std::pow(1000.0f, t) * 0.5f, 1.0f, 220.0f);
}

void side_sliders(App& app, platform::WindowShell&) {
    const ThemeColors& c = *app.theme_colors;
    const ViewRect content = content_rect();
    ImGui::SetNextWindowPos(ImVec2(content.x0 + 12.0f, content.centre().y - 170.0f),
                            ImGuiCond_Always);
    push_floating_frame(c, ImVec2(6.0f, 10.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, SLIDER_GAP));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration |
                                       ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##side-sliders", nullptr, flags)) {
        keep_on_layer(UiLayer::Middle);
        draw_frame_shadow(c);
        const float zoom = app.drawing && app.drawing->view ? app.drawing->view->zoom : 1.0f;
        side_slider(SliderKind::Size, active_tool_size(app), zoom, c);
        side_slider(SliderKind::Opacity, active_tool_opacity(app), zoom, c);
    }
    ImGui::End();
    ImGui::PopStyleVar();
    pop_floating_frame();
}

}  // namespace ivelorn
