/*
 * Pins the default brush and the preset table value by value, so an accidental change to either
 * fails here. Presets are reached by index, which makes their order part of what is checked.
 */
#include "engine/brush.h"

#include <gtest/gtest.h>

#include <set>

namespace ivelorn {
namespace {

TEST(Brush, DefaultIsRound) {
    const Brush b;
    // EXPECT_EQ on floats is exact, so the f suffixes matter: 0.8 as a double does not equal 0.8f.
    EXPECT_EQ(b.name, "Round");
    EXPECT_EQ(b.size, 12.0f);
    EXPECT_EQ(b.opacity, 1.0f);
    EXPECT_EQ(b.flow, 1.0f);
    EXPECT_EQ(b.hardness, 0.8f);
    EXPECT_EQ(b.spacing, 0.1f);
    EXPECT_EQ(b.size_pressure, 0.7f);
    EXPECT_EQ(b.flow_pressure, 0.0f);
    EXPECT_EQ(b.streamline, 0.3f);
    EXPECT_EQ(b.grain, 0.0f);
    EXPECT_FALSE(b.buildup);
    EXPECT_EQ(b.taper, 0.0f);
    EXPECT_EQ(b.roundness, 1.0f);
    EXPECT_EQ(b.angle, 0.0f);
    EXPECT_EQ(b.scatter, 0.0f);
    EXPECT_EQ(b.jitter, 0.0f);
}

TEST(Brush, PresetsInTheirFixedOrder) {
    const std::vector<Brush> all = default_brushes();
    const char* names[] = {"Pencil",        "Ink",           "Fine liner",  "Marker",
                           "Soft airbrush", "Hard airbrush", "Charcoal",    "Flat paint",
                           "Calligraphy",   "Technical pen", "Watercolour", "Pastel",
                           "Spray",         "Leaves"};
    // An ASSERT rather than an EXPECT, because the indexing below reads up to all[13] and
    // names[i].
    ASSERT_EQ(all.size(), 14u);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].name, names[i]) << i;

    // A few rows checked field by field, covering every column that differs from "Round".
    Brush ink;
    // Each expected brush starts from the defaults and sets only what differs, so the whole-brush
    // comparison also catches a preset that strays in a field not listed here.
    ink.name = "Ink";
    ink.size = 9;
    ink.hardness = 0.95f;
    ink.spacing = 0.05f;
    ink.size_pressure = 0.9f;
    ink.streamline = 0.55f;
    ink.taper = 2;
    EXPECT_EQ(all[1], ink);

    Brush soft;
    soft.name = "Soft airbrush";
    soft.size = 140;
    soft.flow = 0.06f;
    soft.hardness = 0;
    soft.spacing = 0.05f;
    soft.size_pressure = 0;
    soft.flow_pressure = 1;
    soft.streamline = 0.1f;
    soft.buildup = true;
    EXPECT_EQ(all[4], soft);

    Brush leaves;
    leaves.name = "Leaves";
    leaves.size = 18;
    leaves.flow = 0.9f;
    leaves.hardness = 0.9f;
    leaves.spacing = 0.9f;
    leaves.size_pressure = 0.3f;
    leaves.streamline = 0.1f;
    leaves.roundness = 0.45f;
    leaves.angle = 60;
    leaves.scatter = 1.4f;
    leaves.jitter = 0.7f;
    EXPECT_EQ(all[13], leaves);

    // The indices follow the names above: 0 Pencil, 3 Marker, 8 Calligraphy, 10 Watercolour, 11
    // Pastel, 12 Spray.
    EXPECT_EQ(all[0].grain, 0.65f);
    EXPECT_EQ(all[0].flow_pressure, 0.75f);
    EXPECT_EQ(all[3].opacity, 0.9f);
    EXPECT_EQ(all[8].roundness, 0.25f);
    EXPECT_EQ(all[8].angle, 40.0f);
    EXPECT_EQ(all[10].opacity, 0.8f);
    EXPECT_EQ(all[11].grain, 0.95f);
    EXPECT_EQ(all[12].spacing, 0.3f);
    EXPECT_EQ(all[12].scatter, 5.0f);
    EXPECT_EQ(all[12].jitter, 0.6f);
}

}  // namespace
}  // namespace ivelorn
