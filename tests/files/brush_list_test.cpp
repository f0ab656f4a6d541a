/*
 * Parses JSON brush lists and compares the result with whole Brush values or with the exact error
 * text. The tests go through `read`, which runs the list reader and then makes sure the text ends
 * there. `named` builds the expected brush from defaults, so a comparison also covers the fields a
 * text leaves out. The last test sends the built-in brushes through the writer and back.
 */
#include "files/brush_list.h"

#include <gtest/gtest.h>

#include <string>

namespace ivelorn {
namespace {

// `finish` runs only after a list was read, so a reader error keeps its own message and position;
// text left over after a good list turns it into an error.
Result<std::vector<Brush>> read(std::string_view text) {
    JsonReader r(text);
    auto list = read_brush_list(r);
    if (list) {
        if (Status s = r.finish(); !s) return s.error();
    }
    return list;
}

Brush named(std::string name, float size = 12.0f) {
    Brush b;
    b.name = std::move(name);
    b.size = size;
    return b;
}

TEST(BrushList, FormsAndDefaults) {
    struct Case {
        const char* text;
        Brush brush;
    };
    Brush taper = named("T");
    taper.taper = -3.0f;  // stored as read; the stroke code decides what it means
    taper.buildup = true;
    // An entry may be an object or an array, and either may be empty: `{}` and `[]` both give the
    // default brush. Unknown members are skipped with everything nested in them.
    const Case cases[] = {
        {R"([{"name": "Only"}])", named("Only")},
        {"[{}]", Brush{}},
        {R"([["Two", 30]])", named("Two", 30.0f)},
        {"[[]]", Brush{}},
        {R"([{"size": 7, "extra": {"a": [1, {"b": null}]}, "more": [], "name": "X"}])",
         named("X", 7.0f)},
        {R"([{"buildup": true, "taper": -3, "name": "T"}])", taper},
    };
    for (const Case& c : cases) {
        auto list = read(c.text);
        // The streamed message is evaluated only when the assertion fails, so `error()` is not
        // asked of a good result.
        ASSERT_TRUE(list.ok()) << c.text << ": " << list.error().message;
        ASSERT_EQ(list->size(), 1u) << c.text;
        EXPECT_EQ((*list)[0], c.brush) << c.text;
    }
    auto empty = read("[]");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

TEST(BrushList, AllSixteenValuesByPosition) {
    // The numbers all differ, so two swapped positions would show. The second entry is an object,
    // which shows that the form is chosen per entry.
    auto list = read(R"([["P", 1, 0.5, 0.25, 0.75, 0.125, 0.2, 0.3, 0.4, 0.6, true, 2, 0.45, 60,)"
                     R"( 1.4, 0.7], {"name": "Second"}])");
    ASSERT_TRUE(list.ok()) << list.error().message;
    ASSERT_EQ(list->size(), 2u);
    const Brush& b = (*list)[0];
    EXPECT_EQ(b.name, "P");
    EXPECT_EQ(b.size, 1.0f);
    EXPECT_EQ(b.opacity, 0.5f);
    EXPECT_EQ(b.flow, 0.25f);
    EXPECT_EQ(b.hardness, 0.75f);
    EXPECT_EQ(b.spacing, 0.125f);
    EXPECT_EQ(b.size_pressure, 0.2f);
    EXPECT_EQ(b.flow_pressure, 0.3f);
    EXPECT_EQ(b.streamline, 0.4f);
    EXPECT_EQ(b.grain, 0.6f);
    EXPECT_TRUE(b.buildup);
    EXPECT_EQ(b.taper, 2.0f);
    EXPECT_EQ(b.roundness, 0.45f);
    EXPECT_EQ(b.angle, 60.0f);
    EXPECT_EQ(b.scatter, 1.4f);
    EXPECT_EQ(b.jitter, 0.7f);
    EXPECT_EQ((*list)[1], named("Second"));
}

TEST(BrushList, Refused) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Columns count the characters taken so far. The repeated `size` is refused at column 19, the
    // closing quote of its key, before its value is read. A brush has sixteen values, and column
    // 40 is where the seventeenth starts.
    const Case cases[] = {
        {R"({"name": "x"})", "invalid type: map, expected a sequence at line 1 column 0"},
        {"[5]", "invalid type: integer `5`, expected struct Brush at line 1 column 2"},
        {R"([{"size": 1, "size": 2}])", "duplicate field `size` at line 1 column 19"},
        {R"([["a",1,1,1,1,1,1,1,1,1,true,1,1,1,1,1,1]])",
         "trailing characters at line 1 column 40"},
        {R"([{"size": "big"}])", "invalid type: string \"big\", expected f32 at line 1 column 15"},
        {R"([{"buildup": 1}])",
         "invalid type: integer `1`, expected a boolean at line 1 column 14"},
        {R"([{"name": null}])", "invalid type: null, expected a string at line 1 column 14"},
    };
    for (const Case& c : cases) {
        auto list = read(c.text);
        ASSERT_FALSE(list.ok()) << c.text;
        EXPECT_EQ(list.error().message, c.message);
    }
}

TEST(BrushList, WrittenBrushesReadBack) {
    const std::vector<Brush> presets = default_brushes();
    JsonWriter w;
    w.begin_array();
    // `write_brush` adds one element, so the caller opens and closes the array around it.
    for (const Brush& b : presets) write_brush(w, b);
    w.end_array();
    auto back = read(w.text());
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, presets);
}

}  // namespace
}  // namespace ivelorn
