/*
 * Checks how the canvas's and the toolkit's cursor values turn into desktop cursor names. In both
 * mappings an empty name stands for the plain arrow, while "none" hides the pointer, so the two
 * must not be mixed up.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <set>
#include <string>

#include "platform/window_shell.h"

namespace ivelorn::platform {
namespace {

TEST(CursorNames, EveryCanvasCursorHasItsDesktopName) {
    const std::pair<PointerCursor, std::string> cases[] = {
        {PointerCursor::Default, ""},  // the window's own arrow
        {PointerCursor::Hidden, "none"},       {PointerCursor::Crosshair, "crosshair"},
        {PointerCursor::Move, "move"},         {PointerCursor::Grab, "grab"},
        {PointerCursor::Grabbing, "grabbing"}, {PointerCursor::NotAllowed, "not-allowed"},
    };
    for (const auto& [cursor, name] : cases) EXPECT_EQ(pointer_cursor_name(cursor), name);
}

TEST(CursorNames, ToolkitCursors) {
    EXPECT_EQ(toolkit_cursor_name(ImGuiMouseCursor_Arrow), "");
    EXPECT_EQ(toolkit_cursor_name(ImGuiMouseCursor_None), "none");
    EXPECT_EQ(toolkit_cursor_name(ImGuiMouseCursor_TextInput), "text");
    EXPECT_EQ(toolkit_cursor_name(ImGuiMouseCursor_NotAllowed), "not-allowed");
    EXPECT_EQ(toolkit_cursor_name(ImGuiMouseCursor_COUNT), "");  // anything unknown: the arrow
    // The resize cursors are told apart.
    std::set<std::string> names;
    // The loop relies on ImGui numbering its resize cursors one after another, from ResizeAll to
    // ResizeNWSE, five in all. The set drops duplicates, so two of them sharing a name would leave
    // fewer than 5.
    for (int c = ImGuiMouseCursor_ResizeAll; c <= ImGuiMouseCursor_ResizeNWSE; ++c) {
        names.insert(std::string(toolkit_cursor_name(c)));
    }
    EXPECT_EQ(names.size(), 5u);
}

}  // namespace
}  // namespace ivelorn::platform
