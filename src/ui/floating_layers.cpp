#include "ui/floating_layers.h"

#include <imgui_internal.h>

#include <algorithm>
#include <vector>

namespace ivelorn {
namespace {

// Where a window keeps its layer: in its own state storage, so that it lasts as long as the
// window and needs no list of our own.
ImGuiID layer_key() {
    static const ImGuiID key = ImHashStr("floating layer");
    return key;
}

enum Rank : int { PANEL = 0, MIDDLE = 1, FOREGROUND = 2, TOP_MOST = 3 };

int rank_of(ImGuiWindow* w) {
    if (w->Flags & ImGuiWindowFlags_Tooltip) return TOP_MOST;
    // Combo lists, menus and modal questions open over whatever opened them.
    if (w->Flags & ImGuiWindowFlags_Popup) return FOREGROUND;
    return w->StateStorage.GetInt(layer_key(), PANEL);
}

// After the toolkit has ended the frame: its own focus changes (a click brings the clicked window
// to the front) are done, and every window is followed by the child windows shown in it. Each such
// group moves as one, sorted by layer and otherwise keeping its place, so that the frame is drawn
// and the next one hovered in layer order.
void order_windows(ImGuiContext* ctx, ImGuiContextHook*) {
    ImVector<ImGuiWindow*>& windows = ctx->Windows;
    std::vector<std::vector<ImGuiWindow*>> groups;
    for (ImGuiWindow* w : windows) {
        const bool shown_child = (w->Flags & ImGuiWindowFlags_ChildWindow) && w->Active;
        if (shown_child && !groups.empty()) {
            groups.back().push_back(w);
        } else {
            groups.push_back({w});
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return rank_of(a.front()) < rank_of(b.front());
    });
    int i = 0;
    for (const auto& group : groups) {
        for (ImGuiWindow* w : group) windows[i++] = w;
    }
}

void ensure_order_hook(ImGuiContext& ctx) {
    for (const ImGuiContextHook& h : ctx.Hooks) {
        if (h.Callback == &order_windows && h.Type == ImGuiContextHookType_EndFramePost) return;
    }
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_EndFramePost;
    hook.Callback = &order_windows;
    ImGui::AddContextHook(&ctx, &hook);
}

}  // namespace

void keep_on_layer(UiLayer layer) {
    ImGuiContext& g = *GImGui;
    ensure_order_hook(g);
    g.CurrentWindow->StateStorage.SetInt(layer_key(),
                                         layer == UiLayer::Middle ? MIDDLE : FOREGROUND);
}

const ImGuiWindow* window_at(ImVec2 p) {
    const ImGuiContext& g = *GImGui;
    // The toolkit decides hovering at the start of a frame from the windows shown in the frame
    // before; the same rule here keeps a window begun during this frame without being shown (the
    // implicit fallback window, active in every frame until the frame ends) out.
    const ImGuiWindow* found = nullptr;
    for (int i = g.Windows.Size - 1; i >= 0 && !found; --i) {
        const ImGuiWindow* w = g.Windows[i];
        if (!w->WasActive || w->Hidden || w->IsFallbackWindow) continue;
        if (w->Flags & ImGuiWindowFlags_NoMouseInputs) continue;
        if (w->OuterRectClipped.Contains(p)) found = w;
    }
    // A modal question's backdrop covers everything outside it.
    const ImGuiWindow* modal = ImGui::GetTopMostPopupModal();
    if (modal && modal->WasActive && (!found || found->RootWindow != modal)) return modal;
    return found;
}

}  // namespace ivelorn
