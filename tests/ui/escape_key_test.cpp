#include "ui/escape_key.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <array>
#include <functional>

#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

constexpr int ESCAPE_KEY = 27;

// What is open over the window while Escape is pressed.
enum class Open { Nothing, DropDown, ModalQuestion, EditedTextField };

// Lays out the scene of `open` in the current frame; `start` opens it.
void scene(Open open, bool start) {
    static std::array<char, 16> text{"2048"};
    switch (open) {
        case Open::Nothing:
            return;
        case Open::DropDown:
            if (start) ImGui::OpenPopup("list");
            if (ImGui::BeginPopup("list")) ImGui::EndPopup();
            return;
        case Open::ModalQuestion:
            if (start) ImGui::OpenPopup("question");
            if (ImGui::BeginPopupModal("question")) ImGui::EndPopup();
            return;
        case Open::EditedTextField:
            if (start) ImGui::SetKeyboardFocusHere();
            ImGui::InputText("##field", text.data(), text.size());
            return;
    }
}

struct Press {
    bool for_under = false;   // escape_pressed in the frame of the press
    bool still_open = false;  // a popup is open or a text field edited after it
};

// Opens the scene, lets it settle, then presses Escape once.
Press press_escape_over(Open open) {
    HeadlessFrame frame;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Escape] = ESCAPE_KEY;
    for (int i = 0; i < 3; ++i) {
        io.KeysDown[ESCAPE_KEY] = false;
        frame.begin();
        route_escape();
        scene(open, i == 0);
        frame.end();
    }
    Press p;
    io.KeysDown[ESCAPE_KEY] = true;
    frame.begin();
    route_escape();
    scene(open, false);
    p.for_under = escape_pressed();
    frame.end();
    io.KeysDown[ESCAPE_KEY] = false;
    frame.begin();
    route_escape();
    scene(open, false);
    p.still_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) || GImGui->ActiveId != 0;
    EXPECT_FALSE(escape_pressed()) << "a held key is pressed once";
    frame.end();
    return p;
}

// One press of Escape goes to the innermost thing open: a drop-down list closes, a text field
// ends its edit, and what lies under them does not see the press; a modal question, and the
// screen with nothing open, get it.
TEST(EscapeKey, OnePressGoesToWhatIsOnTop) {
    struct Case {
        Open open;
        bool for_under, still_open;
    } cases[] = {
        {Open::Nothing, true, false},
        {Open::DropDown, false, false},
        {Open::ModalQuestion, true, true},
        {Open::EditedTextField, false, false},
    };
    for (const Case& c : cases) {
        const Press p = press_escape_over(c.open);
        EXPECT_EQ(p.for_under, c.for_under) << int(c.open);
        EXPECT_EQ(p.still_open, c.still_open) << int(c.open);
    }
}

// A popup sheet that closes on the press takes it: a bar or dialog laid out after it keeps going.
// The next press is seen again.
TEST(EscapeKey, APressTakenIsNotSeenAfterwards) {
    HeadlessFrame frame;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Escape] = ESCAPE_KEY;
    for (int press = 0; press < 2; ++press) {
        io.KeysDown[ESCAPE_KEY] = true;
        frame.begin();
        route_escape();
        EXPECT_TRUE(escape_pressed()) << press;
        take_escape();
        EXPECT_FALSE(escape_pressed()) << press;
        frame.end();
        io.KeysDown[ESCAPE_KEY] = false;
        frame.begin();
        route_escape();
        frame.end();
    }
}

TEST(EscapeKey, WithoutAPressNothingIsClosed) {
    HeadlessFrame frame;
    frame.begin();
    scene(Open::DropDown, true);
    frame.end();
    frame.begin();
    route_escape();
    EXPECT_FALSE(escape_pressed());
    scene(Open::DropDown, false);
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    frame.end();
}

}  // namespace
}  // namespace ivelorn
