/*
 * Shows a tooltip once the pointer has rested on a widget, and remembers where popup buttons were
 * drawn. The rest time lives in the current window's ImGui storage, so hover_tooltip must run each
 * frame, in the widget's own window. Anchors live in a map per context, which store_popup_anchor
 * fills and popup_anchor reads.
 */
#include "ui/tooltips.h"

#include <imgui_internal.h>

#include <cmath>
#include <unordered_map>

#include "ui/repaint.h"

namespace ivelorn {
namespace {

// Dear ImGui 1.86 has no store of its own for values that are not a window's: the anchors of
// each context live here, dropped with the context.
std::unordered_map<const ImGuiContext*, std::unordered_map<ImGuiID, AnchorRect>>& anchor_store() {
    static std::unordered_map<const ImGuiContext*, std::unordered_map<ImGuiID, AnchorRect>> store;
    return store;
}

std::unordered_map<ImGuiID, AnchorRect>& anchors_of(ImGuiContext& ctx) {
    auto& store = anchor_store();
    const auto it = store.find(&ctx);
    if (it != store.end()) return it->second;
    // Reached only for a context without an entry, so each context gets one hook. At shutdown it
    // erases the anchors; otherwise a later context at the same address would inherit them.
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = [](ImGuiContext* c, ImGuiContextHook*) { anchor_store().erase(c); };
    ImGui::AddContextHook(&ctx, &hook);
    return store[&ctx];
}

ImGuiID anchor_id(std::string_view name) {
    return ImHashStr(name.data(), name.size(), ImHashStr("anchor"));
}

}  // namespace

Interaction hover_tooltip(const Interaction& result, std::string_view label,
                          std::optional<std::string_view> shortcut, const ThemeColors& c) {
    if (label.empty()) return result;
    // Dear ImGui 1.86 has no accessibility output to report the label to.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // Seeding with the widget's id gives each widget its own timer, apart from values stored under
    // the id itself.
    const ImGuiID timer_id = ImHashStr("tooltip", 0, result.id);
    if (!result.hovered) {
        // Leaving the widget clears both the rest time and the put-away mark.
        storage->SetFloat(timer_id, 0.0f);
        return result;
    }
    // A press puts the tooltip away until the pointer leaves the widget, so that it never covers
    // the sheet the press opened.
    constexpr float PUT_AWAY = -1.0f;
    // The exact comparison is sound: the mark is stored unchanged, and rest times count up from 0.
    const float before = storage->GetFloat(timer_id, 0.0f);
    if (result.pressed || result.clicked || before == PUT_AWAY) {
        storage->SetFloat(timer_id, PUT_AWAY);
        return result;
    }
    const float rested = before + ImGui::GetIO().DeltaTime;
    storage->SetFloat(timer_id, rested);
    if (rested < TOOLTIP_DELAY_SECONDS) {
        // A resting pointer sends no events, so the frame that opens the tooltip must be
        // requested. After 0.2 seconds of rest, 0.3 remain.
        ui_repaint_request().ask(TOOLTIP_DELAY_SECONDS - rested);
        return result;
    }
    ImGui::BeginTooltip();
    tooltip_body(label, shortcut, c);
    ImGui::EndTooltip();
    return result;
}

void tooltip_body(std::string_view label, std::optional<std::string_view> shortcut,
                  const ThemeColors& c) {
    // SameLine takes the 8-point gap between label and chip from this spacing.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
    small_label(label, c.text_primary);
    if (shortcut) {
        ImGui::SameLine();
        const ImVec2 sz = text_size(FontFamily::SansMedium, 11, *shortcut);
        // Leaves 5 points on either side of the text.
        const Interaction chip = reserve("shortcut_chip", ImVec2(sz.x + 10, 18), Sense::Hover);
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddRectFilled(chip.min, chip.max, straight_u32(c.chip_bg), 4.0f);
        list->AddText(
            widget_font(FontFamily::SansMedium, 11), 11,
            ImVec2((chip.min.x + chip.max.x - sz.x) / 2, (chip.min.y + chip.max.y - sz.y) / 2),
            straight_u32(c.text_secondary), shortcut->data(), shortcut->data() + shortcut->size());
    }
    ImGui::PopStyleVar();
}

void store_popup_anchor(ImGuiContext& ctx, std::string_view name, AnchorRect rect) {
    anchors_of(ctx)[anchor_id(name)] = rect;
}

AnchorRect popup_anchor(ImGuiContext& ctx, std::string_view name) {
    const auto& anchors = anchors_of(ctx);
    if (const auto it = anchors.find(anchor_id(name)); it != anchors.end()) return it->second;
    const ImGuiViewport* viewport = ctx.Viewports.empty() ? nullptr : ctx.Viewports[0];
    const float right = viewport ? viewport->WorkPos.x + viewport->WorkSize.x : 0.0f;
    // With a right edge at 1280 the square runs from 1220 to 1250. An edge at 1000.3 is first
    // rounded to 1000.3125.
    const float left = std::round(right * 32.0f) / 32.0f - 60.0f;
    return {left, 10, left + 30, 40};
}

}  // namespace ivelorn
