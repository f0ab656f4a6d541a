// Text that does not fit where it is drawn, found in what the frame sends to the GPU: a glyph
// that reaches past the left or right edge of its clip rectangle (its window, a field, a scroll
// area) is cut there, and one that reaches past the screen is not seen at all. Lines cut at the
// top or bottom of a scroll area are only scrolled out of sight, so they do not count. ImGui
// leaves out the glyphs that lie wholly outside, so windows whose contents overrun them count
// too.
//
// Text is not shown whole either where a character is missing from the atlas: ImGui draws the
// font's stand-in for it ("?", which the fonts of ui/fonts.h keep in a place of its own).
//
// The QA runner watches for these over a script, so that a check can walk the screens in every
// language and window size and ask that nothing was cut or missing.
#pragma once

#include <imgui.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ivelorn {

struct TextOverrun {
    std::string owner;  // the window the text belongs to
    std::string text;   // the glyphs cut off, in drawing order (the ones the atlas can name)
    ImVec2 min, max;    // their extent
    ImVec4 clip;        // the rectangle they overrun: x0, y0, x1, y1
};

// The overruns of the glyphs in `lists` against their clip rectangles and the screen
// (0, 0)..`display`. Glyphs are told from other shapes by their texture coordinates in the font
// atlas `atlas`, which must be built.
std::vector<TextOverrun> find_text_overruns(std::span<const ImDrawList* const> lists,
                                            const ImFontAtlas& atlas, ImVec2 display);

// The stand-ins for missing characters among the glyphs in `lists`, one each, with the text
// "(missing glyph)". Exact for an atlas baked by ui/fonts.h; with another atlas, whose stand-in
// is its "?", a real "?" counts too.
std::vector<TextOverrun> find_missing_glyphs(std::span<const ImDrawList* const> lists,
                                             const ImFontAtlas& atlas);

// The windows of the frame being built whose contents reach past their right edge (where they do
// not scroll sideways), or which reach past the screen (0, 0)..`display`: their text is cut even
// where ImGui drew no glyph of it. Each is one overrun with the text "(contents)".
std::vector<TextOverrun> find_window_overruns(ImVec2 display);

// A widget whose rules cut a text at the edge of its box (a field label) reports the text it cut
// here, while it draws; the reports of the frame being built, owner "(cut)". Older frames' reports
// are dropped as new ones come.
void report_cut_text(std::string_view text, ImVec2 min, ImVec2 max);
std::vector<TextOverrun> cut_texts_of_this_frame();

// The draw lists of the frame being built: every active window's and the foreground list.
std::vector<const ImDrawList*> frame_draw_lists();

}  // namespace ivelorn
