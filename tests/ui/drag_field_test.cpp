#include "ui/drag_field.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string_view>
#include <vector>

#include "ui/repaint.h"
#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

constexpr int ENTER_KEY = 13;
constexpr int ESCAPE_KEY = 27;
const ImVec2 FIELD_CENTRE(45, 10);  // the field is 90 wide at the window's top left

struct Field {
    uint32_t value = 2048;
    bool changed = false;  // in any frame so far
};

// One frame with the pointer at `at` and the button as given, `typed` arriving as text and the
// key `key` (ENTER_KEY, ESCAPE_KEY or 0) held.
void frame_with(HeadlessFrame& frame, Field& f, ImVec2 at, bool down, std::string_view typed = {},
                int key = 0) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = ENTER_KEY;
    io.KeyMap[ImGuiKey_Escape] = ESCAPE_KEY;
    io.KeysDown[ENTER_KEY] = key == ENTER_KEY;
    io.KeysDown[ESCAPE_KEY] = key == ESCAPE_KEY;
    for (const char ch : typed) io.AddInputCharacter(static_cast<unsigned>(ch));
    frame.begin(at, down);
    f.changed |= drag_field("##side", f.value, 1.0f, 16, 16384, 90.0f, "%u px");
    frame.end();
}

// The field shows its text field with the whole text selected.
bool typing_with_all_selected() {
    const ImGuiContext& g = *GImGui;
    if (g.ActiveId == 0 || g.TempInputId != g.ActiveId) return false;
    const ImGuiInputTextState* s = ImGui::GetInputTextState(g.ActiveId);
    return s && s->HasSelection() && std::min(s->Stb.select_start, s->Stb.select_end) == 0 &&
           std::max(s->Stb.select_start, s->Stb.select_end) == s->CurLenW;
}

// A press at the centre, moves by the given offsets while held, then the release and two quiet
// frames (the field turns into text in the first of them, when it does).
void hold_and_let_go(HeadlessFrame& frame, Field& f, const std::vector<float>& moves) {
    frame_with(frame, f, FIELD_CENTRE, false);
    frame_with(frame, f, FIELD_CENTRE, true);
    ImVec2 at = FIELD_CENTRE;
    for (const float dx : moves) {
        at.x = FIELD_CENTRE.x + dx;
        frame_with(frame, f, at, true);
    }
    frame_with(frame, f, at, false);
    frame_with(frame, f, at, false);
    frame_with(frame, f, at, false);
}

TEST(DragField, AClickTurnsIntoTypingAndADragDrags) {
    struct Case {
        const char* name;
        std::vector<float> moves;  // pointer offsets while held
        bool typing;
        uint32_t value;
    } cases[] = {
        {"a click", {}, true, 2048},
        {"a click that trembles under the drag start", {1.0f, 0.0f}, true, 2048},
        {"a drag to the right", {10.0f, 25.0f, 40.0f}, false, 2048 + 40},
        {"a drag to the left", {-10.0f, -30.0f}, false, 2048 - 30},
        {"a drag back to where it began", {20.0f, 0.0f}, false, 2048},
    };
    for (const Case& c : cases) {
        HeadlessFrame frame;
        Field f;
        hold_and_let_go(frame, f, c.moves);
        EXPECT_EQ(typing_with_all_selected(), c.typing) << c.name;
        EXPECT_EQ(f.value, c.value) << c.name;
    }
}

// Enter keeps what was typed, within the range; Escape puts the value back. Either ends the typing.
TEST(DragField, TypedDigitsReplaceTheValueWithinTheRange) {
    struct Case {
        std::string_view typed;
        int key;
        uint32_t value;
    } cases[] = {{"1000", ENTER_KEY, 1000},
                 {"5", ENTER_KEY, 16},
                 {"99999", ENTER_KEY, 16384},
                 {"1000", ESCAPE_KEY, 2048}};
    for (const Case& c : cases) {
        HeadlessFrame frame;
        Field f;
        hold_and_let_go(frame, f, {});
        frame_with(frame, f, FIELD_CENTRE, false, c.typed);
        frame_with(frame, f, FIELD_CENTRE, false, {}, c.key);
        frame_with(frame, f, FIELD_CENTRE, false);
        EXPECT_EQ(f.value, c.value) << c.typed << " " << c.key;
        EXPECT_TRUE(f.changed) << c.typed << " " << c.key;  // reported, for the caller's sums
        EXPECT_EQ(GImGui->ActiveId, 0u) << c.typed << " " << c.key;
    }
}

TEST(DragField, TheReleasedClickAsksForTheNextFrame) {
    HeadlessFrame frame;
    Field f;
    frame_with(frame, f, FIELD_CENTRE, false);
    frame_with(frame, f, FIELD_CENTRE, true);
    ui_repaint_request() = {};
    frame_with(frame, f, FIELD_CENTRE, false);
    // No input follows a release: without a frame asked for, the text field would wait for one.
    ASSERT_TRUE(ui_repaint_request().within.has_value());
    EXPECT_EQ(*ui_repaint_request().within, 0.0);
    ui_repaint_request() = {};
}

}  // namespace
}  // namespace ivelorn
