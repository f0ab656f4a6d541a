#include "ui/floating_layers.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

constexpr ImGuiWindowFlags FLOATING = ImGuiWindowFlags_NoDecoration |
                                      ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoFocusOnAppearing;

// A screen panel as the workspace lays them out: behind everything, never brought to the front.
void panel(const char* name, ImVec2 pos, ImVec2 size) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(name, nullptr, FLOATING | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::End();
}

void floating(const char* name, ImVec2 pos, ImVec2 size, std::optional<UiLayer> layer) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(name, nullptr, FLOATING);
    if (layer) keep_on_layer(*layer);
    ImGui::End();
}

// A frame with the pointer far away, no window of the test harness, and `body` laying out.
template <class Body>
void frame(Body body) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(-1, -1);
    ImGui::NewFrame();
    body();
    ImGui::Render();
}

std::string name_at(ImVec2 p) {
    const ImGuiWindow* w = window_at(p);
    return w ? w->Name : "";
}

// The toolkit begins an implicit fallback window ("Debug##Default", 400 x 400 at 60, 60) in every
// frame; it draws nothing and takes no input, so it is no layer: a panel under it keeps the
// pointer there, in every frame, even while that window is active.
TEST(WindowAt, TheImplicitFallbackWindowIsNoLayer) {
    HeadlessFrame context;
    for (int i = 0; i < 3; ++i) {
        ImGui::NewFrame();
        panel("canvas", ImVec2(0, 52), ImVec2(800, 548));
        for (const ImVec2 p :
             {ImVec2(100, 100), ImVec2(60, 60), ImVec2(459, 459), ImVec2(5, 599)}) {
            EXPECT_EQ(name_at(p), i == 0 ? "" : "canvas") << i << " " << p.x << "," << p.y;
        }
        EXPECT_EQ(name_at(ImVec2(100, 20)), "");  // above the panel: no window at all
        ImGui::Render();
    }
}

// A window is a layer from the frame after it was first shown (as the toolkit hovers), and one
// that takes no pointer input is none.
TEST(WindowAt, ShownWindowsTopmostFirstAndNoInputWindowsSkipped) {
    HeadlessFrame context;
    bool sheet = false;
    const auto layout = [&] {
        panel("canvas", ImVec2(0, 0), ImVec2(800, 600));
        if (sheet) floating("sheet", ImVec2(500, 40), ImVec2(280, 300), UiLayer::Foreground);
        ImGui::SetNextWindowPos(ImVec2(20, 500));
        ImGui::SetNextWindowSize(ImVec2(100, 40));
        ImGui::Begin("label", nullptr, FLOATING | ImGuiWindowFlags_NoInputs);
        ImGui::End();
    };
    frame(layout);
    frame([&] {
        EXPECT_EQ(name_at(ImVec2(30, 510)), "canvas");
        sheet = true;
        layout();
        EXPECT_EQ(name_at(ImVec2(600, 100)), "canvas");  // not shown before this frame
    });
    frame([&] {
        EXPECT_EQ(name_at(ImVec2(600, 100)), "sheet");
        EXPECT_EQ(name_at(ImVec2(499, 100)), "canvas");
        layout();
    });
}

// A modal question's backdrop takes every point outside the question.
TEST(WindowAt, AModalQuestionCoversEverything) {
    HeadlessFrame context;
    const auto layout = [] {
        panel("canvas", ImVec2(0, 0), ImVec2(800, 600));
        if (!ImGui::IsPopupOpen("question")) ImGui::OpenPopup("question");
        ImGui::SetNextWindowPos(ImVec2(300, 250));
        ImGui::SetNextWindowSize(ImVec2(200, 100));
        if (ImGui::BeginPopupModal("question", nullptr, FLOATING)) ImGui::EndPopup();
    };
    for (int i = 0; i < 3; ++i) frame(layout);
    frame([&] {
        EXPECT_EQ(name_at(ImVec2(400, 300)), "question");
        EXPECT_EQ(name_at(ImVec2(10, 10)), "question");
        layout();
    });
}

std::vector<std::string> display_order() {
    std::vector<std::string> names;
    for (const ImGuiWindow* w : GImGui->Windows) {
        if (w->Active && !w->IsFallbackWindow) names.emplace_back(w->Name);
    }
    return names;
}

// A click at `p` in a frame of `layout`.
template <class Body>
void click(ImVec2 p, Body layout) {
    ImGuiIO& io = ImGui::GetIO();
    for (const bool down : {true, false}) {
        io.MousePos = p;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        layout();
        ImGui::Render();
    }
}

// Middle below foreground below the toolkit's top-most layer, whatever the order of appearing or
// of the last click: the options bar appearing while a sheet is open, or clicked, stays under it.
TEST(LayerOrder, MiddleUnderForegroundUnderTopMost) {
    HeadlessFrame context;
    bool bar = false;
    const auto layout = [&] {
        panel("canvas", ImVec2(0, 0), ImVec2(800, 600));
        floating("sheet", ImVec2(40, 40), ImVec2(280, 560), UiLayer::Foreground);
        if (bar) floating("bar", ImVec2(200, 540), ImVec2(400, 44), UiLayer::Middle);
        ImGui::SetNextWindowPos(ImVec2(300, 500));
        ImGui::Begin("toast", nullptr, FLOATING | ImGuiWindowFlags_Tooltip);
        ImGui::End();
        floating("sliders", ImVec2(12, 130), ImVec2(42, 334), UiLayer::Middle);
    };
    frame(layout);
    bar = true;
    for (int i = 0; i < 2; ++i) frame(layout);
    EXPECT_EQ(display_order(),
              (std::vector<std::string>{"canvas", "sliders", "bar", "sheet", "toast"}));
    // Where the bar and the sheet overlap, the sheet takes the pointer.
    frame([&] {
        EXPECT_EQ(name_at(ImVec2(250, 560)), "sheet");
        layout();
    });
    // A click brings a window to the front of its own layer only.
    click(ImVec2(30, 200), layout);
    EXPECT_EQ(display_order(),
              (std::vector<std::string>{"canvas", "bar", "sliders", "sheet", "toast"}));
    click(ImVec2(500, 560), layout);
    EXPECT_EQ(display_order(),
              (std::vector<std::string>{"canvas", "sliders", "bar", "sheet", "toast"}));
    frame([&] {
        EXPECT_EQ(name_at(ImVec2(250, 560)), "sheet");
        EXPECT_EQ(name_at(ImVec2(500, 560)), "bar");
        layout();
    });
}

}  // namespace
}  // namespace ivelorn
