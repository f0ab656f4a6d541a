#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "ui/repaint.h"
#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

const ThemeColors& C = DARK;

// Runs the widget in frames with the pointer at `at`: resting, pressed, released. Returns what
// each frame reported and the colours of each frame's vertices.
struct Frames {
    std::vector<Interaction> results;
    std::vector<std::vector<ImU32>> colours;
};
Frames press_and_release(HeadlessFrame& frame, ImVec2 at,
                         const std::function<Interaction()>& widget, int button = 0) {
    Frames out;
    // A first frame lets the toolkit see its window under the pointer.
    frame.begin(at, false);
    widget();
    frame.end();
    for (int step = 0; step < 3; ++step) {
        ImGuiIO& io = ImGui::GetIO();
        io.MouseDown[1] = button == 1 && step == 1;
        frame.begin(at, button == 0 && step == 1);
        const int before = frame.list()->VtxBuffer.Size;
        out.results.push_back(widget());
        std::vector<ImU32> cols;
        for (int i = before; i < frame.list()->VtxBuffer.Size; ++i) {
            cols.push_back(frame.list()->VtxBuffer[i].col);
        }
        out.colours.push_back(cols);
        frame.end();
    }
    return out;
}

bool has_colour(const std::vector<ImU32>& cols, Color32 c) {
    return std::find(cols.begin(), cols.end(), straight_u32(c)) != cols.end();
}

TEST(IconButton, StatesPickFillAndTintAndOnlyEnabledButtonsClick) {
    struct Case {
        bool selected, enabled;
        Color32 pressed_fill, hover_fill;  // {0,0,0,0}: none expected
        bool clicks;
    } cases[] = {
        {false, true, C.pressed_bg, C.hover_wash, true},
        {true, true, C.accent_wash, C.accent_wash, true},  // selected keeps its wash
        {false, false, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {true, false, {0, 0, 0, 0}, {0, 0, 0, 0}, false},  // disabled wins over selected
    };
    for (const Case& c : cases) {
        HeadlessFrame frame;
        IconCache icons(std::make_shared<RecordingTextures>());
        const Frames f = press_and_release(frame, ImVec2(15, 13), [&] {
            return icon_button(icons, Icon::Eye, c.selected, c.enabled, C);
        });
        EXPECT_EQ(f.results[0].max.x - f.results[0].min.x, 30);
        EXPECT_EQ(f.results[0].max.y - f.results[0].min.y, 26);
        EXPECT_TRUE(f.results[0].hovered);  // disabled still senses hover
        EXPECT_EQ(f.results[1].pressed, c.enabled);
        EXPECT_EQ(f.results[2].clicked, c.clicks);
        if (c.enabled) {
            EXPECT_TRUE(has_colour(f.colours[0], c.hover_fill)) << c.selected;
            EXPECT_TRUE(has_colour(f.colours[1], c.pressed_fill)) << c.selected;
        } else {
            // Only the icon's quad: no fill at all.
            EXPECT_EQ(f.colours[1].size(), 4u);
            EXPECT_EQ(f.colours[1][0], straight_u32(C.text_disabled));
        }
    }
}

TEST(IconButton, OtherButtonsNeverClick) {
    HeadlessFrame frame;
    IconCache icons(std::make_shared<RecordingTextures>());
    const Frames f = press_and_release(
        frame, ImVec2(15, 13), [&] { return icon_button(icons, Icon::Eye, false, true, C); }, 1);
    for (const Interaction& r : f.results) {
        EXPECT_FALSE(r.clicked);
        EXPECT_FALSE(r.pressed);
    }
}

TEST(TextButton, SizeFollowsLabelAndHintAndDisabledNeverClicks) {
    HeadlessFrame frame;
    frame.begin();
    const float label_w = text_size(FontFamily::SansMedium, 13, "Save").x;
    const float hint_w = text_size(FontFamily::Proportional, 11, "↩").x;
    const Interaction plain = text_button("Save", std::nullopt, true, false, C);
    const Interaction hinted = text_button("Save", "↩", true, true, C);
    EXPECT_FLOAT_EQ(plain.max.x - plain.min.x, label_w + 24);
    EXPECT_FLOAT_EQ(hinted.max.x - hinted.min.x, label_w + 24 + hint_w + 7);
    EXPECT_FLOAT_EQ(plain.max.y - plain.min.y, 28);
    frame.end();

    for (bool primary : {false, true}) {
        const Frames f = press_and_release(
            frame, ImVec2(10, 10), [&] { return text_button("Save", {}, false, primary, C); });
        EXPECT_FALSE(f.results[2].clicked);
        EXPECT_FALSE(f.results[1].pressed);
        // The disabled primary fill is the accent at 40 %; a secondary one stays button_bg.
        EXPECT_TRUE(has_colour(f.colours[1], primary ? faded(C.accent, 0.4f) : C.button_bg));
    }
    const Frames f = press_and_release(frame, ImVec2(10, 10),
                                       [&] { return text_button("Save", {}, true, true, C); });
    EXPECT_TRUE(has_colour(f.colours[0], scaled_rgb(C.accent, 0.93f)));
    EXPECT_TRUE(has_colour(f.colours[1], scaled_rgb(C.accent, 0.85f)));
    EXPECT_TRUE(f.results[2].clicked);
}

// The Enter hint stands as tall as the label's capitals (the font's own "↩" is about five
// pixels high at the hint's size), inside the place its text takes.
TEST(TextButton, TheEnterHintIsAsTallAsTheLabel) {
    HeadlessFrame frame;
    frame.begin();
    const float label_w = text_size(FontFamily::SansMedium, 13, "Apply").x;
    const float hint_w = text_size(FontFamily::Proportional, 11, "↩").x;
    const int before = frame.list()->VtxBuffer.Size;
    const Interaction r = text_button("Apply", "↩", true, true, C);
    float top = r.max.y, bottom = r.min.y, left = r.max.x, right = r.min.x;
    const float hint_x = r.min.x + 12 + label_w + 7;
    for (int i = before; i < frame.list()->VtxBuffer.Size; ++i) {
        const ImDrawVert& v = frame.list()->VtxBuffer[i];
        if (v.col != straight_u32(faded(C.on_accent, 0.7f)) || v.pos.x < hint_x - 2) continue;
        top = std::min(top, v.pos.y), bottom = std::max(bottom, v.pos.y);
        left = std::min(left, v.pos.x), right = std::max(right, v.pos.x);
    }
    frame.end();
    EXPECT_GE(bottom - top, 8.0f);
    EXPECT_LE(bottom - top, 12.0f);
    EXPECT_NEAR((top + bottom) / 2, (r.min.y + r.max.y) / 2, 0.5f);
    EXPECT_NEAR((left + right) / 2, hint_x + hint_w / 2, 0.5f);
    EXPECT_LT(right, r.max.x - 6);
}

TEST(ColourArithmetic, RoundsPerChannel) {
    EXPECT_EQ(scaled_rgb({100, 201, 10, 77}, 0.85f), (Color32{85, 171, 9, 77}));
    EXPECT_EQ(mixed({0, 0, 0, 255}, {255, 255, 255, 255}, 0.05f), (Color32{13, 13, 13, 255}));
    EXPECT_EQ(mixed({10, 20, 30, 40}, {50, 60, 70, 80}, 0.0f), (Color32{10, 20, 30, 40}));
}

TEST(SegmentedControl, WidthsAndOnlyAnotherSegmentIsAResult) {
    HeadlessFrame frame;
    frame.begin();
    const std::string_view mixed_labels[] = {"A", "A much longer label"};
    const std::string_view short_label[] = {"A"};
    EXPECT_FLOAT_EQ(segment_width(mixed_labels),
                    text_size(FontFamily::Proportional, 12, mixed_labels[1]).x + 20);
    EXPECT_FLOAT_EQ(segment_width(short_label), 44);
    frame.end();

    const std::string_view labels[] = {"One", "Two", "Three"};
    const float w = segment_width(labels);
    for (size_t target : {size_t(0), size_t(1)}) {
        std::vector<std::optional<size_t>> got;
        const ImVec2 at(2 + w * (float(target) + 0.5f), 13);
        press_and_release(frame, at, [&] {
            got.push_back(segmented_control(labels, 0, C));
            return Interaction{};
        });
        const std::optional<size_t> want = target == 0 ? std::nullopt : std::optional(target);
        // (The first entry is the frame that shows the window under the pointer.)
        EXPECT_EQ(got, (std::vector<std::optional<size_t>>{std::nullopt, std::nullopt, std::nullopt,
                                                           want}));
    }
}

// A drag lasts many frames: the slider keeps following the pointer until the button is let go.
TEST(Slider, FollowsALongDragFrameByFrame) {
    HeadlessFrame frame;
    float value = 1.0f;
    for (const bool down : {false, true}) {
        frame.begin(ImVec2(191, 10), down);
        slider(value, 0, 1, 200, C);
        frame.end();
    }
    for (float x = 181; x >= 101; x -= 10) {
        frame.begin(ImVec2(x, 10), true);
        slider(value, 0, 1, 200, C);
        frame.end();
        EXPECT_FLOAT_EQ(value, (x - 9) / 182) << x;
    }
    frame.begin(ImVec2(101, 10), false);
    slider(value, 0, 1, 200, C);
    frame.end();
    EXPECT_FLOAT_EQ(value, 92.0f / 182);
}

TEST(Slider, DraggingClampsToTheEndsAndTinyMovesChangeNothing) {
    HeadlessFrame frame;
    float value = 0.5f;
    frame.begin(ImVec2(100, 10), false);
    slider(value, 0, 1, 200, C);
    frame.end();
    // Track from 9 to 191 on a 200-wide slider (the toolkit floors pointer positions).
    // Presses at `from`, drags to `to` and releases; returns the result of the frame at `to`.
    const auto drag = [&](float from, float to) {
        frame.begin(ImVec2(from, 10), true);
        slider(value, 0, 1, 200, C);
        frame.end();
        frame.begin(ImVec2(to, 10), true);
        const Interaction r = slider(value, 0, 1, 200, C);
        frame.end();
        frame.begin(ImVec2(to, 10), false);
        slider(value, 0, 1, 200, C);
        frame.end();
        return r;
    };
    EXPECT_TRUE(drag(100, -500).changed);
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(drag(100, 900).changed);
    EXPECT_EQ(value, 1.0f);
    EXPECT_FALSE(drag(191, 900).changed);  // pressed at the end, dragged beyond: nothing to write
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(drag(191, 100).changed);
    EXPECT_FLOAT_EQ(value, 0.5f);

    EXPECT_EQ(slider_value_at(50, 0, 100, 10, 20), 15.0f);
    EXPECT_EQ(slider_value_at(-1, 0, 100, 10, 20), 10.0f);
    EXPECT_EQ(slider_value_at(5, 9, 9, 10, 20), 10.0f);  // no track: never NaN
}

TEST(IntSlider, KeepsAValueAboveMaxUntilMovedAndRounds) {
    HeadlessFrame frame;
    uint32_t value = 50;
    const auto run = [&](ImVec2 at, bool down) {
        frame.begin(at, down);
        int_slider("Size", value, 10, C);
        frame.end();
    };
    run(ImVec2(-1, -1), false);
    EXPECT_EQ(value, 50u);  // shown as it is until the user moves it
    // The slider follows the label and the item spacing; its track is 92 points long.
    const float track_x0 =
        text_size(FontFamily::Proportional, 12, "Size").x + ImGui::GetStyle().ItemSpacing.x + 9;
    const ImVec2 middle(track_x0 + 46 + 0.5f, 10);
    run(middle, false);
    run(middle, true);
    run(middle, false);
    EXPECT_EQ(value, 5u);
    run(ImVec2(track_x0 + 92 * 0.74f, 10), true);  // 7.4 -> 7
    EXPECT_EQ(value, 7u);
    run(ImVec2(-100, 10), true);
    EXPECT_EQ(value, 0u);
}

// The label and the value share the slider's 20-point line, centred on it, and the width the
// three take is what int_slider_width says (rows of controls lay out by it).
TEST(IntSlider, TextsAreCentredOnTheSliderAndTheWidthIsKnown) {
    HeadlessFrame frame;
    uint32_t value = 5;
    frame.begin();
    ImGui::SetCursorPos(ImVec2(0, 0));
    const int before = frame.list()->VtxBuffer.Size;
    int_slider("Tolerance", value, 10, C);
    EXPECT_EQ(ImGui::GetItemRectMin().y, 0.0f);
    EXPECT_EQ(ImGui::GetItemRectMax().y, 20.0f);  // the value's text
    EXPECT_FLOAT_EQ(ImGui::GetItemRectMax().x, int_slider_width("Tolerance", value));
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    // The slider lies between the two texts.
    const float slider_x0 = text_size(FontFamily::Proportional, 12, "Tolerance").x;
    const float slider_x1 = slider_x0 + 2 * ImGui::GetStyle().ItemSpacing.x + 110;
    float top = 1e9f, bottom = -1e9f;
    for (int i = before; i < frame.list()->VtxBuffer.Size; ++i) {
        const ImDrawVert& v = frame.list()->VtxBuffer[i];
        if (v.uv.x == white.x && v.uv.y == white.y) continue;  // not a glyph
        if (v.pos.x > slider_x0 && v.pos.x < slider_x1) continue;
        top = std::min(top, v.pos.y);
        bottom = std::max(bottom, v.pos.y);
    }
    frame.end();
    // The glyphs of both texts lie around the line's centre, not at its top.
    EXPECT_GT(top, 3.0f);
    EXPECT_LT(bottom, 17.0f);
    EXPECT_NEAR((top + bottom) / 2.0f, 10.0f, 2.0f);
}

TEST(ToggleSwitch, AClickFlipsAndTheKnobSlidesOverTheAnimation) {
    HeadlessFrame frame;
    bool on = false;
    const Frames f = press_and_release(frame, ImVec2(17, 10), [&] { return toggle_switch(on, C); });
    EXPECT_TRUE(f.results[2].changed);
    EXPECT_TRUE(on);
    // The click frame advanced the slide by one 1/60 s step and asked for the next frame.
    ui_repaint_request() = {};
    int frames = 0;
    for (; frames < 20; ++frames) {
        frame.begin(ImVec2(-1, -1), false, 0.03f);
        toggle_switch(on, C);
        const bool asked = ui_repaint_request().within.has_value();
        ui_repaint_request() = {};
        frame.end();
        if (!asked) break;
    }
    // 0.12 s less the click frame's step, at 0.03 s a frame: three frames ask for more, the
    // fourth arrives.
    EXPECT_EQ(frames, 3);
    // Settled: the track is the accent.
    frame.begin(ImVec2(-1, -1), false);
    const int before = frame.list()->VtxBuffer.Size;
    toggle_switch(on, C);
    EXPECT_EQ(frame.list()->VtxBuffer[before].col, straight_u32(C.accent));
    frame.end();
}

// A person's click holds the button for 80 to 150 ms: several frames, not the two of a synthetic
// click. Every clickable widget must still count it when the button comes up.
TEST(Widgets, AClickHeldForManyFramesStillCounts) {
    const std::string_view labels[] = {"One", "Two", "Three"};
    float segment = 0;
    {
        HeadlessFrame measure;
        measure.begin();
        segment = segment_width(labels);
        measure.end();
    }
    IconCache icons(std::make_shared<RecordingTextures>());
    bool on = false;
    float value = 0.0f;
    struct Case {
        const char* name;
        ImVec2 at;
        std::function<bool()> widget;  // true once the click (or the value) came through
    } cases[] = {
        {"icon_button", ImVec2(15, 13),
         [&] { return icon_button(icons, Icon::Eye, false, true, C).clicked; }},
        {"text_button", ImVec2(10, 10),
         [&] { return text_button("Save", {}, true, false, C).clicked; }},
        {"segmented_control", ImVec2(2 + segment * 1.5f, 13),
         [&] { return segmented_control(labels, 0, C) == std::optional<size_t>(1); }},
        {"toggle_switch", ImVec2(17, 10), [&] { return toggle_switch(on, C).changed; }},
        {"menu_row", ImVec2(40, 13),
         [&] { return menu_row("Open", std::nullopt, false, false, C).clicked; }},
        {"slider", ImVec2(100, 10), [&] { return slider(value, 0, 1, 200, C).changed; }},
    };
    for (const Case& c : cases) {
        HeadlessFrame frame;
        int counted = 0;
        // Resting, then held for 9 frames at 60 Hz (150 ms), then let go.
        for (int step = 0; step < 12; ++step) {
            frame.begin(c.at, step >= 1 && step <= 9);
            if (c.widget()) ++counted;
            frame.end();
        }
        EXPECT_EQ(counted, 1) << c.name;
    }
    EXPECT_TRUE(on);
    EXPECT_GT(value, 0.0f);
}

// A row keeps the focus of its click but not the look of it: once the pointer has left, it is
// drawn as any other row.
TEST(MenuRow, NoHighlightStaysAfterTheClickedPointerLeaves) {
    HeadlessFrame frame;
    std::vector<std::vector<ImU32>> colours;
    const ImVec2 away(400, 300);
    for (int step = 0; step < 6; ++step) {
        frame.begin(step < 4 ? ImVec2(40, 13) : away, step == 1 || step == 2);
        const int before = frame.list()->VtxBuffer.Size;
        menu_row("Dark", std::nullopt, true, true, C);
        std::vector<ImU32> cols;
        for (int i = before; i < frame.list()->VtxBuffer.Size; ++i) {
            cols.push_back(frame.list()->VtxBuffer[i].col);
        }
        colours.push_back(cols);
        frame.end();
    }
    EXPECT_TRUE(has_colour(colours[3], C.row_hover_wash));  // hovered after the click
    EXPECT_FALSE(has_colour(colours[5], C.row_hover_wash));
}

TEST(MenuRow, LongLabelsEndWithAnEllipsis) {
    HeadlessFrame frame;
    frame.begin();
    const std::string long_label(200, 'W');
    const std::string shown = fit_with_ellipsis(FontFamily::Proportional, 13, long_label, 100);
    EXPECT_EQ(shown.substr(shown.size() - 3), "…");
    EXPECT_LE(text_size(FontFamily::Proportional, 13, shown).x, 100);
    EXPECT_EQ(fit_with_ellipsis(FontFamily::Proportional, 13, "Ok", 100), "Ok");
    // Multi-byte characters are dropped whole.
    const std::string cut = fit_with_ellipsis(FontFamily::Proportional, 13, "ééééééééééééé", 20);
    EXPECT_EQ(cut.substr(cut.size() - 3), "…");
    EXPECT_EQ((cut.size() - 3) % 2, 0u);

    const Interaction r = menu_row("Open", "⌘O", true, true, C);
    EXPECT_FLOAT_EQ(r.max.x - r.min.x, 800);
    EXPECT_FLOAT_EQ(r.max.y - r.min.y, 26);
    frame.end();
}

// A name on at most two lines: broken after a word, or between ideographs and kana; what two
// lines cannot hold ends with "…", and so does a word too long for a line of its own.
TEST(FitInLines, BreaksAfterWordsAndCutsOnlyTheLastLine) {
    HeadlessFrame frame;
    frame.begin();
    const auto width = [](std::string_view text) {
        return text_size(FontFamily::SansMedium, 12.5f, text).x;
    };
    struct Case {
        std::string_view text;
        float room;
        size_t lines;
        std::vector<std::string> want;
    } cases[] = {
        {"Aerografo morbido", width("Aerografo morbido"), 2, {"Aerografo morbido"}},
        {"Aerografo morbido", width("Aerografo morbi"), 2, {"Aerografo", "morbido"}},
        {"Bombe de peinture", width("Bombe de pe"), 2, {"Bombe de", "peinture"}},
        {"부드러운 에어브러시", width("부드러운 에어"), 2, {"부드러운", "에어브러시"}},
        {"柔らかいエアブラシ", width("柔らかいエ"), 2, {"柔らかいエ", "アブラシ"}},
        {"Pennello piatto grande",
         width("Pennello"),
         2,
         {"Pennello",
          fit_with_ellipsis(FontFamily::SansMedium, 12.5f, "piatto grande", width("Pennello"))}},
        {"Tuschefüller",
         width("Tusche"),
         2,
         {fit_with_ellipsis(FontFamily::SansMedium, 12.5f, "Tuschefüller", width("Tusche"))}},
        {"Aerografo morbido",
         width("Aerografo morbi"),
         1,
         {fit_with_ellipsis(FontFamily::SansMedium, 12.5f, "Aerografo morbido",
                            width("Aerografo morbi"))}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> got =
            fit_in_lines(FontFamily::SansMedium, 12.5f, c.text, c.room, c.lines);
        EXPECT_EQ(got, c.want) << c.text << " in " << c.lines << " lines";
        for (const std::string& line : got) EXPECT_LE(width(line), c.room) << line;
    }
    frame.end();
}

}  // namespace
}  // namespace ivelorn
