#include "ui/text_overruns.h"

#include <gtest/gtest.h>

#include "ui/fonts.h"
#include "ui/ui_test_util.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr ImGuiWindowFlags FIXED = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings;

void begin_window(const char* name, ImVec2 pos, ImVec2 size) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(name, nullptr, FIXED);
}

void window(const char* name, ImVec2 pos, ImVec2 size, const char* text) {
    begin_window(name, pos, size);
    ImGui::TextUnformatted(text);
    ImGui::End();
}

std::vector<TextOverrun> glyph_overruns() {
    const ImGuiIO& io = ImGui::GetIO();
    return find_text_overruns(frame_draw_lists(), *io.Fonts, io.DisplaySize);
}

// Text cut by its window, by a button that clips its label, or off the screen is found; text
// that fits, or lines scrolled out of sight at the bottom, are not.
TEST(TextOverruns, GlyphsPastTheirBoxOrTheScreenAreFound) {
    HeadlessFrame frame;
    frame.begin();
    window("fits", ImVec2(10, 10), ImVec2(200, 40), "Save");
    window("cut", ImVec2(10, 60), ImVec2(63, 40), "Hintergrundebene");  // a glyph on the edge
    window("scrolled", ImVec2(10, 110), ImVec2(200, 20), "one\ntwo\nthree\nfour");
    begin_window("button", ImVec2(300, 10), ImVec2(200, 60));
    ImGui::Button("Duplicate frame", ImVec2(50, 0));  // clipped on the CPU: its glyphs trimmed
    ImGui::End();
    const std::vector<TextOverrun> found = glyph_overruns();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].owner, "cut");
    EXPECT_EQ(found[1].owner, "button");
    EXPECT_FALSE(found[0].text.empty());
    EXPECT_GT(found[0].max.x, found[0].clip.z);
    frame.end();
}

// ImGui leaves out glyphs wholly past the clip edge: a window whose contents reach past it is
// found even where no glyph shows the cut, as is a window past the screen's edge, and a field
// label reports the text it cut.
TEST(TextOverruns, WindowsPastTheirEdgeAndCutLabelsAreFound) {
    HeadlessFrame frame;
    frame.begin();
    field_label("Opacity", 200.0f, DARK);
    field_label("Deckkraft der Ebene", 20.0f, DARK);
    window("cut", ImVec2(10, 60), ImVec2(60, 40), "Hintergrundebene");
    window("off", ImVec2(760, 300), ImVec2(100, 40), "x");
    const std::vector<TextOverrun> windows = find_window_overruns(ImGui::GetIO().DisplaySize);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].owner, "cut");
    EXPECT_EQ(windows[1].owner, "off");
    const std::vector<TextOverrun> labels = cut_texts_of_this_frame();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "Deckkraft der Ebene");
    frame.end();
    frame.begin();
    EXPECT_TRUE(cut_texts_of_this_frame().empty());  // a new frame starts empty
    frame.end();
}

// A character missing from the atlas is found by its stand-in, one per glyph drawn, in the window
// that drew it; a real "?" is not one.
TEST(TextOverruns, StandInsOfMissingCharactersAreFound) {
    HeadlessFrame frame;
    UiFonts fonts;
    set_up_fonts(fonts, Language::En);  // no kana in an English interface
    frame.begin();
    window("asks", ImVec2(10, 10), ImVec2(200, 40), "Save changes?");
    window("kana", ImVec2(10, 60), ImVec2(200, 40), "A ぁぃ?");
    const std::vector<TextOverrun> found =
        find_missing_glyphs(frame_draw_lists(), *ImGui::GetIO().Fonts);
    ASSERT_EQ(found.size(), 2u);
    for (const TextOverrun& o : found) {
        EXPECT_EQ(o.owner, "kana");
        EXPECT_EQ(o.text, "(missing glyph)");
        EXPECT_GT(o.max.x, o.min.x);
        EXPECT_GT(o.min.y, 60.0f);
    }
    EXPECT_LT(found[0].min.x, found[1].min.x);
    frame.end();
}

}  // namespace
}  // namespace ivelorn
