#include "ui/window_sizing.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

// One frame with a window showing `text`, sized to its contents or of a fixed size; whether the
// frame leaves a window still to take its size.
bool frame_with(const std::string& text, ImGuiWindowFlags sized_to_contents) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(100, 500));
    if (!sized_to_contents) ImGui::SetNextWindowSize(ImVec2(200, 60));
    ImGui::Begin(
        "bar", nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | sized_to_contents);
    ImGui::TextUnformatted(text.c_str());
    ImGui::End();
    const bool sizing = windows_still_sizing();
    ImGui::Render();
    return sizing;
}

// A window sized to its contents takes new contents' size a frame late: the frame that changed
// them says so, the next does not. Appearing counts as a change; a window of a fixed size never
// waits.
TEST(WindowSizing, TheFrameThatChangesAWindowsContentsAsksForTheNext) {
    constexpr ImGuiWindowFlags SIZED = ImGuiWindowFlags_AlwaysAutoResize;
    const std::string before = "Deselect", after = "Tout désélectionner";
    {
        HeadlessFrame frame;
        EXPECT_TRUE(frame_with(before, SIZED));
        EXPECT_FALSE(frame_with(before, SIZED));
        EXPECT_FALSE(frame_with(before, SIZED));
        EXPECT_TRUE(frame_with(after, SIZED));
        EXPECT_FALSE(frame_with(after, SIZED));
    }
    HeadlessFrame frame;
    EXPECT_FALSE(frame_with(before, 0));
    EXPECT_FALSE(frame_with(after, 0));
}

}  // namespace
}  // namespace ivelorn
