#include "app/workspace/main_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/app.h"
#include "app/command_table.h"
#include "app/layer_actions.h"
#include "app/workspace/canvas_input.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

TEST(MainMenu, SymmetryLabelsOfTheChoices) {
    const char* want[] = {"Off",      "Vertical", "Horizontal", "Quadrant", "Radial 3",
                          "Radial 4", "Radial 6", "Radial 8",   "Radial 12"};
    for (size_t i = 0; i < SYMMETRY_CHOICES.size(); ++i) {
        EXPECT_EQ(symmetry_label(SYMMETRY_CHOICES[i]), want[i]);
    }
    // Any stored count is shown as it is; the mode alone names the others.
    EXPECT_EQ(symmetry_label({SymmetryMode::Radial, 255}), "Radial 255");
    EXPECT_EQ(symmetry_label({SymmetryMode::Vertical, 7}), "Vertical");
    set_current_language(Language::Ja);
    EXPECT_EQ(symmetry_label({SymmetryMode::Radial, 6}), "放射 6");
    set_current_language(Language::En);
}

// A Radial 6 setting marks only the Radial 6 choice; other modes match whatever count they carry.
TEST(MainMenu, SymmetryChoiceMarks) {
    const Symmetry radial6{SymmetryMode::Radial, 6};
    size_t marked = 0;
    for (const Symmetry choice : SYMMETRY_CHOICES) {
        if (symmetry_matches(choice, radial6)) {
            ++marked;
            EXPECT_EQ(choice, radial6);
        }
    }
    EXPECT_EQ(marked, 1u);
    EXPECT_FALSE(symmetry_matches({SymmetryMode::Radial, 5}, radial6));
    EXPECT_TRUE(symmetry_matches({SymmetryMode::Quadrant, 0}, {SymmetryMode::Quadrant, 9}));
    EXPECT_FALSE(symmetry_matches({SymmetryMode::Off, 0}, {SymmetryMode::Vertical, 0}));
}

// The bounds are strict; a curve the canvas would clamp reads as the clamped exponent.
TEST(MainMenu, PressureWordBoundaries) {
    const struct {
        float curve;
        const char* word;
    } cases[] = {
        {1.0f, "Normal"},
        {0.85f, "Normal"},
        {0.84f, "Soft"},
        {1.18f, "Normal"},
        {1.19f, "Firm"},
        {0.25f, "Soft"},
        {4.0f, "Firm"},
        {0.0f, "Soft"},
        {-3.0f, "Soft"},
        {100.0f, "Firm"},
        {std::numeric_limits<float>::quiet_NaN(), "Normal"},
        {std::numeric_limits<float>::infinity(), "Firm"},
    };
    for (const auto& c : cases) EXPECT_EQ(pressure_word(c.curve), c.word) << c.curve;
}

// ln of the exponent is what the pen-pressure slider shows: always finite and within its range,
// whatever settings.json held.
TEST(MainMenu, PressureCurveClamp) {
    const struct {
        float curve;
        float exponent;
    } cases[] = {
        {0.0f, 0.25f},
        {-1.0f, 0.25f},
        {0.1f, 0.25f},
        {0.25f, 0.25f},
        {1.5f, 1.5f},
        {4.0f, 4.0f},
        {9.0f, 4.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
        {-std::numeric_limits<float>::infinity(), 0.25f},
    };
    for (const auto& c : cases) {
        const float e = pressure_exponent(c.curve);
        EXPECT_EQ(e, c.exponent) << c.curve;
        EXPECT_TRUE(std::isfinite(std::log(e))) << c.curve;
        EXPECT_FLOAT_EQ(touch_pressure(0.5f, c.curve), std::pow(0.5f, c.exponent)) << c.curve;
    }
}

// Each click is one undo step; switching transparency off always gives white paper.
TEST(MainMenu, TransparentBackgroundToggle) {
    App app;
    app.drawing = open_drawing_new(document_new(64, 64), std::nullopt);
    OpenDrawing& d = *app.drawing;
    d.document.paper = Rgb{200, 30, 30};
    const uint64_t rev = d.revision;
    toggle_transparent_background(app);
    EXPECT_FALSE(d.document.paper);
    EXPECT_EQ(d.undo_stack.size(), 1u);
    EXPECT_TRUE(d.modified);
    EXPECT_EQ(d.revision, rev + 1);
    toggle_transparent_background(app);
    ASSERT_TRUE(d.document.paper);
    EXPECT_EQ(*d.document.paper, (Rgb{255, 255, 255}));
    EXPECT_EQ(d.undo_stack.size(), 2u);
    undo(app, 0);
    undo(app, 0);
    ASSERT_TRUE(d.document.paper);
    EXPECT_EQ(*d.document.paper, (Rgb{200, 30, 30}));

    App home;
    toggle_transparent_background(home);  // no drawing: nothing to do
    EXPECT_FALSE(home.drawing);
}

}  // namespace
}  // namespace ivelorn
