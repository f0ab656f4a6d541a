// The reference picture's floating window, over the workspace and the home screen alike: the
// picture fitted to the window, a click or drag on it picks the painting colour, and closing the
// window drops the picture.
#include <fmt/format.h>
#include <imgui.h>

#include "app/app.h"
#include "app/frame_steps.h"
#include "app/workspace/reference_image.h"
#include "app/workspace/workspace.h"
#include "ui/floating_layers.h"
#include "ui/gl_textures.h"
#include "ui/i18n.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

const ImVec2 DEFAULT_SIZE{320.0f, 280.0f};
// The default top-left corner, back from the bottom-right corner of the screen.
const ImVec2 DEFAULT_INSET{360.0f, 340.0f};

// The window's content; the colour picked this frame, if any. The picture shows the crosshair.
std::optional<Rgb> reference_content(const ReferenceImage& ref, const ThemeColors& c,
                                     platform::WindowShell& shell) {
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float s = reference_scale(ref, avail.x, avail.y);
    const ImVec2 size(float(ref.width) * s, float(ref.height) * s);
    const Interaction r = reserve("reference_picture", size, Sense::ClickAndDrag);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddCallback(premultiplied_blend, nullptr);
    list->AddImage(imgui_texture(ref.texture.id()), r.min, r.max);
    list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    if (r.hovered || r.pressed) shell.set_cursor(platform::PointerCursor::Crosshair);
    std::optional<Rgb> picked;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if ((r.clicked || r.pressed) && ImGui::IsMousePosValid(&mouse)) {
        picked = reference_pick(ref, s, {mouse.x - r.min.x, mouse.y - r.min.y});
    }
    const std::string_view hint = tr("Tap the picture to pick a colour.");
    const Interaction h =
        reserve("reference_hint", text_size(FontFamily::Proportional, 11.0f, hint), Sense::Hover);
    list->AddText(widget_font(FontFamily::Proportional, 11.0f), 11.0f, h.min,
                  straight_u32(c.text_tertiary), hint.data(), hint.data() + hint.size());
    return picked;
}

}  // namespace

void reference_window(App& app, platform::WindowShell& shell) {
    if (!workspace(app).reference_image) return;
    const ThemeColors& c = *app.theme_colors;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowSize(DEFAULT_SIZE, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x - DEFAULT_INSET.x,
                                   vp->WorkPos.y + vp->WorkSize.y - DEFAULT_INSET.y),
                            ImGuiCond_FirstUseEver);
    // The title changes with the picture; the part after "###" keeps the window the same.
    const std::string title =
        fmt::format("{} · {}###reference", tr("Reference"), workspace(app).reference_image->name);
    bool open = true;
    push_floating_frame(c, ImVec2(8.0f, 8.0f));
    ImGui::PushStyleColor(ImGuiCol_TitleBg, straight_vec4(c.window_bg));
    ImGui::PushStyleColor(ImGuiCol_TitleBgActive, straight_vec4(c.window_bg));
    ImGui::PushStyleColor(ImGuiCol_TitleBgCollapsed, straight_vec4(c.window_bg));
    ImGui::PushStyleColor(ImGuiCol_Text, straight_vec4(c.text_primary));
    const bool shown = ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoSavedSettings);
    keep_on_layer(UiLayer::Middle);
    ImGui::PopStyleColor(4);
    pop_floating_frame();
    std::optional<Rgb> picked;
    if (shown) {
        draw_frame_shadow(c);
        picked = reference_content(*workspace(app).reference_image, c, shell);
    }
    ImGui::End();
    if (picked) app.settings.color = *picked;  // no undo step, not a recent colour
    if (!open) workspace(app).reference_image.reset();
}

}  // namespace ivelorn
