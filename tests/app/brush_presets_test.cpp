/*
 * Checks the brush panel's sliders and the editing of the preset list. Settings holds the presets
 * together with two indices into them, `brush` and `eraser`, which must stay valid as presets are
 * removed or inserted. target_preset picks the index that belongs to the active tool, and
 * duplicate_preset moves the index it is handed to the new copy.
 */
#include "app/workspace/brush_presets.h"

#include <gtest/gtest.h>

#include "app/workspace/workspace.h"

namespace ivelorn {
namespace {

// Finds a slider by the Brush field it edits, so the texts below do not depend on the table's
// order. An unknown field throws, which fails the test, as there is no slider to return a
// reference to.
const BrushSlider& slider_of(float Brush::*field) {
    for (const BrushSlider& s : BRUSH_SLIDERS) {
        if (s.field == field) return s;
    }
    throw std::logic_error("no such slider");
}

TEST(BrushSliders, RangesAndTheirValueTexts) {
    const struct {
        float Brush::*field;
        float min, max;
    } ranges[] = {
        {&Brush::streamline, 0, 1}, {&Brush::hardness, 0, 1},      {&Brush::spacing, 0.02f, 1},
        {&Brush::grain, 0, 1},      {&Brush::size_pressure, 0, 1}, {&Brush::flow_pressure, 0, 1},
        {&Brush::flow, 0.01f, 1},   {&Brush::roundness, 0.05f, 1}, {&Brush::angle, -90, 90},
        {&Brush::scatter, 0, 6},    {&Brush::jitter, 0, 1},
    };
    // Stops here on a mismatch, since the loop indexes both tables with the same i. The order of
    // the sliders is checked too.
    ASSERT_EQ(std::size(ranges), BRUSH_SLIDERS.size());
    for (size_t i = 0; i < BRUSH_SLIDERS.size(); ++i) {
        EXPECT_EQ(BRUSH_SLIDERS[i].field, ranges[i].field) << i;
        EXPECT_EQ(BRUSH_SLIDERS[i].min, ranges[i].min) << i;
        EXPECT_EQ(BRUSH_SLIDERS[i].max, ranges[i].max) << i;
    }
    // Fractions are shown in percent with the same rounding: 0.125 gives 12.5 and the tie goes to
    // the even 12, while 0.135 gives 14. An angle of -0.4 reads "0°", without a minus.
    const struct {
        float Brush::*field;
        float value;
        const char* text;
    } texts[] = {
        {&Brush::angle, -45.0f, "-45°"},  {&Brush::angle, 90.0f, "90°"},
        {&Brush::angle, 0.5f, "0°"},      {&Brush::angle, 1.5f, "2°"},  // ties to even
        {&Brush::angle, -0.4f, "0°"},     {&Brush::scatter, 6.0f, "600%"},
        {&Brush::scatter, 0.0f, "0%"},    {&Brush::spacing, 0.02f, "2%"},
        {&Brush::flow, 0.125f, "12%"},    {&Brush::flow, 0.135f, "14%"},
        {&Brush::hardness, 1.0f, "100%"},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(slider_value_text(slider_of(t.field), t.value), t.text) << t.value;
    }
}

// An index above the removed one drops by one, an index below it stays, and an index equal to it
// stays unless it would pass the end. Removing 2 of 5 takes brush 4 to 3 and leaves eraser 2;
// removing 3 of 4 takes brush 3 to 2.
TEST(BrushPresets, DeleteMovesLaterIndicesDownWithinTheList) {
    const struct {
        size_t count, removed;
        uint64_t brush, eraser;
        uint64_t want_brush, want_eraser;
    } cases[] = {
        {5, 2, 4, 2, 3, 2},  // the eraser now points at the removed one's successor
        {4, 3, 3, 0, 2, 0},  // the last removed: its pointer moves to the new last
        {4, 0, 0, 1, 0, 0}, {3, 1, 2, 2, 1, 1}, {2, 1, 1, 1, 0, 0}, {2, 0, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.removed << " of " << c.count);
        Settings s;
        s.brushes.resize(c.count);
        for (size_t i = 0; i < c.count; ++i) s.brushes[i].name = "B" + std::to_string(i);
        s.brush = c.brush;
        s.eraser = c.eraser;
        delete_preset(s, c.removed);
        ASSERT_EQ(s.brushes.size(), c.count - 1);
        EXPECT_EQ(s.brush, c.want_brush);
        EXPECT_EQ(s.eraser, c.want_eraser);
        // The names were unique, so this shows that the right preset went, beyond the count being
        // right.
        for (const Brush& b : s.brushes) EXPECT_NE(b.name, "B" + std::to_string(c.removed));
    }
    Settings one;
    one.brushes.resize(1);
    delete_preset(one, 0);
    EXPECT_EQ(one.brushes.size(), 1u);  // never empty
}

TEST(BrushPresets, DuplicateAndResetOfABuiltIn) {
    Settings s;
    const size_t pencil = 0;
    ASSERT_EQ(s.brushes[pencil].name, "Pencil");
    EXPECT_TRUE(is_builtin_preset("Pencil"));
    EXPECT_FALSE(is_builtin_preset("pencil"));
    s.brushes[pencil].hardness = 0.01f;
    s.brushes[pencil].size = 300.0f;
    // The copy goes in right after its source with the edited values, and s.brush, passed by
    // reference, moves from 0 to 1 to select it.
    duplicate_preset(s, pencil, s.brush);
    EXPECT_EQ(s.brushes[1].name, "Pencil 2");
    EXPECT_EQ(s.brushes[1].hardness, 0.01f);
    EXPECT_EQ(s.brush, 1u);
    EXPECT_FALSE(is_builtin_preset(s.brushes[1].name));
    reset_preset(s, pencil);
    // Compares whole presets, so the edited size must return to its default as well as the
    // hardness.
    EXPECT_EQ(s.brushes[pencil], default_brushes()[0]);
    // A user preset has nothing to reset to.
    reset_preset(s, 1);
    EXPECT_EQ(s.brushes[1].size, 300.0f);
}

// With the eraser active, the panel picks and duplicates the eraser's preset; the brush's index
// stays.
TEST(BrushPresets, TheEraserHasItsOwnTarget) {
    App app;
    app.settings.brush = 1;
    app.settings.eraser = 4;
    // Addresses are compared because callers write through the returned reference; a copy of the
    // index would leave the settings unchanged.
    EXPECT_EQ(&target_preset(app), &app.settings.brush);
    workspace(app).tool = Tool::Eraser;
    EXPECT_EQ(&target_preset(app), &app.settings.eraser);
    // The copy lands at 5 and the eraser's index follows it, while the brush's index 1 lies before
    // the insertion and still names the same preset.
    duplicate_preset(app.settings, 4, target_preset(app));
    EXPECT_EQ(app.settings.eraser, 5u);
    EXPECT_EQ(app.settings.brush, 1u);
    EXPECT_EQ(app.settings.brushes[5].name, "Soft airbrush 2");
}

}  // namespace
}  // namespace ivelorn
