/*
 * Checks the JSON description of a canvas in both directions. A Document becomes a Meta through
 * `meta_from_document`, which settles file names and opacity ranges; `write_meta` turns that into
 * text and `read_meta` parses it again. One test pins the written text character by character,
 * others read texts the writer would not produce, such as array forms, reordered members and
 * unknown keys. The error table fixes the wording and position of refusals, so a change in parsing
 * order can break it even when the same texts are still refused.
 */
#include "files/canvas_meta.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ivelorn {
namespace {

// A two-layer flip-book on white paper: the bottom layer has a tile, the top one none.
Document flipbook() {
    // A new document already has one layer, so the pushed one lands at index 1, which is also made
    // active.
    Document doc = document_new(64, 32);
    // Asking for the tile is enough to create it, and a layer with a tile is given a file name
    // even if nothing was painted.
    layer_tile_mut(doc.layers[0], 0, 0);
    Layer ink = layer_new(3, "Ink \"2\"");
    // The quotes in the name make the writer escape them as `\"` in the expected text.
    ink.opacity = 0.3f;
    ink.blend = BlendMode::Multiply;
    ink.clip = true;
    doc.layers.push_back(std::move(ink));
    doc.active = 1;
    doc.paper = Rgb{255, 250, 240};
    doc.anim = Anim{12, 1, 0.3f, true};
    return doc;
}

TEST(CanvasMeta, GoldenTextOfATwoLayerFlipBook) {
    // The layout is part of the check: two spaces per level, one array element per line and no
    // newline at the end. Whole floats keep a decimal (`1.0`), and 0.3f is written as `0.3`, not
    // with the digits of its wider binary value.
    const std::string expected = R"({
  "version": 1,
  "width": 64,
  "height": 32,
  "paper": [
    255,
    250,
    240
  ],
  "active": 1,
  "layers": [
    {
      "name": "Layer 1",
      "opacity": 1.0,
      "visible": true,
      "blend": "Normal",
      "alpha_lock": false,
      "clip": false,
      "locked": false,
      "reference": false,
      "file": "layer-0.png"
    },
    {
      "name": "Ink \"2\"",
      "opacity": 0.3,
      "visible": true,
      "blend": "Multiply",
      "alpha_lock": false,
      "clip": true,
      "locked": false,
      "reference": false,
      "file": null
    }
  ],
  "anim": {
    "fps": 12,
    "onion": 1,
    "onion_opacity": 0.3,
    "background": true
  }
})";
    const Meta meta = meta_from_document(flipbook());
    EXPECT_EQ(write_meta(meta), expected);
    // Reads the literal rather than the writer's output, so the reader is tested even if the
    // writer goes wrong.
    auto back = read_meta(expected);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, meta);
    // An exact comparison: the short text `0.3` has to come back as the same float.
    EXPECT_EQ(back->layers[1].opacity, 0.3f);
}

TEST(CanvasMeta, NoFlipBookNoPaper) {
    Document doc = document_new(8, 8);
    // A new document has a paper colour, so it must be removed to reach the null case.
    doc.paper.reset();
    const std::string text = write_meta(meta_from_document(doc));
    // The two absent values are written differently: a missing flip-book leaves out its key
    // altogether, while a missing paper is written as null. Both read back as empty.
    EXPECT_EQ(text.find("anim"), std::string::npos);
    EXPECT_NE(text.find("\"paper\": null,"), std::string::npos);
    // The newline straight after null shows that `file` is the last member of a layer, with no
    // comma behind it.
    EXPECT_NE(text.find("\"file\": null\n"), std::string::npos);
    auto back = read_meta(text);
    ASSERT_TRUE(back.ok());
    EXPECT_FALSE(back->paper);
    EXPECT_FALSE(back->anim);
    EXPECT_FALSE(back->layers[0].file);
}

// JSON has no number for NaN or infinity, so the values are brought into range before writing: NaN
// becomes 0, 2.0 becomes 1 and minus infinity becomes 0. The checks on `meta` come before
// `write_meta`, which shows that `meta_from_document` does this. A NaN left in place would also
// make the final comparison fail, since NaN is not equal to itself.
TEST(CanvasMeta, OpacitiesAreSavedWithinZeroToOne) {
    Document doc = flipbook();
    doc.layers[0].opacity = std::numeric_limits<float>::quiet_NaN();
    doc.layers[1].opacity = 2.0f;
    doc.anim->onion_opacity = -std::numeric_limits<float>::infinity();
    const Meta meta = meta_from_document(doc);
    EXPECT_EQ(meta.layers[0].opacity, 0.0f);
    EXPECT_EQ(meta.layers[1].opacity, 1.0f);
    EXPECT_EQ(meta.anim->onion_opacity, 0.0f);
    auto back = read_meta(write_meta(meta));
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, meta);
}

// File names follow the position in `layers`, not a count of the files written: with the middle
// layer empty, the top one is still `layer-2.png`, and `layer-1.png` is simply not used. The top
// layer's only tile is away from the origin, and it counts as well.
TEST(CanvasMeta, MiddleLayerWithoutTilesHasNoFile) {
    Document doc = document_new(300, 300);
    doc.layers.push_back(layer_new(2, "empty"));
    doc.layers.push_back(layer_new(3, "top"));
    layer_tile_mut(doc.layers[0], 0, 0);
    layer_tile_mut(doc.layers[2], 1, 1);
    const Meta meta = meta_from_document(doc);
    EXPECT_EQ(meta.layers[0].file, "layer-0.png");
    EXPECT_FALSE(meta.layers[1].file);
    EXPECT_EQ(meta.layers[2].file, "layer-2.png");
    auto back = read_meta(write_meta(meta));
    ASSERT_TRUE(back.ok());
    EXPECT_FALSE(back->layers[1].file);
}

// Only four of a layer's nine members are given; the flags and `file` are left to their defaults.
// The opacity is written as an integer, which is accepted for a float.
constexpr const char* LAYER = R"({"name":"a","opacity":1,"visible":true,"blend":"Normal"})";

// `extra` goes in after the layers array and before the closing brace, so it has to start with its
// own comma. With nothing added the text is 113 characters long, a length the error table below
// depends on.
std::string with_layer(std::string_view extra) {
    return std::string(R"({"version":1,"width":2,"height":3,"active":0,"layers":[)") + LAYER + "]" +
           std::string(extra) + "}";
}

TEST(CanvasMeta, AcceptedVariations) {
    struct Case {
        std::string text;
        const char* what;
    };
    // Repeating an unknown key is accepted, although repeating a known one is an error. The
    // version number is read but not limited to 1.
    const Case cases[] = {
        {R"({"version":7,"width":2,"height":3,"active":0,"layers":[]})", "any version"},
        {R"({"version":0,"width":2,"height":3,"active":0,"layers":[]})", "version 0"},
        {with_layer(R"(,"z":{"a":[1,{"b":null}]},"z":5)"), "unknown keys, even repeated"},
        {with_layer(R"(,"paper":null)"), "paper null"},
        {with_layer(R"(,"anim":null)"), "anim null"},
        {std::string(" \r\n\t") + with_layer("") + " \n", "surrounding white space"},
        {R"({"layers":[{"blend":"Normal","visible":true,"opacity":1,"name":"a"}],"active":0,)"
         R"("height":3,"width":2,"version":1})",
         "members in any order"},
    };
    for (const Case& c : cases) {
        auto m = read_meta(c.text);
        EXPECT_TRUE(m.ok()) << c.what << ": " << (m ? "" : m.error().message);
    }
    // The shortest form again, now for its values: absent paper, flip-book and file stay empty,
    // and the four absent flags are false.
    auto m = read_meta(with_layer(""));
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->width, 2u);
    EXPECT_EQ(m->height, 3u);
    EXPECT_FALSE(m->paper);
    EXPECT_FALSE(m->anim);
    EXPECT_EQ(m->layers[0].opacity, 1.0f);
    EXPECT_FALSE(m->layers[0].alpha_lock || m->layers[0].clip || m->layers[0].locked ||
                 m->layers[0].reference);
    EXPECT_FALSE(m->layers[0].file);
}

// An empty object still means there is a flip-book, with every setting at its default, unlike
// null, which means there is none. The array form may stop early: `[24, 3]` sets the first two
// values and leaves the opacity at 0.3 and the background on.
TEST(CanvasMeta, EmptyAnimTakesDefaults) {
    auto m = read_meta(with_layer(R"(,"anim":{})"));
    ASSERT_TRUE(m.ok());
    ASSERT_TRUE(m->anim);
    EXPECT_EQ(*m->anim, (Anim{12, 1, 0.3f, true}));
    auto arr = read_meta(with_layer(R"(,"anim":[24, 3])"));
    ASSERT_TRUE(arr.ok());
    EXPECT_EQ(*arr->anim, (Anim{24, 3, 0.3f, true}));
}

TEST(CanvasMeta, ArrayForms) {
    // Arrays take the members in the order the writer puts them. The flip-book at the end may be
    // left off, but the layers before it may not. The flags alternate true and false, so a shift
    // by one place would show. `{"Add": null}` is a second way to write a blend mode.
    auto m = read_meta(R"([1, 2, 3, [1, 2, 3], 0, [["a", 0.5, false, {"Add": null}, true, false,)"
                       R"( true, false, "layer-0.png"]]])");
    ASSERT_TRUE(m.ok()) << m.error().message;
    EXPECT_EQ(m->paper, (Rgb{1, 2, 3}));
    EXPECT_EQ(m->layers[0].blend, BlendMode::Add);
    EXPECT_TRUE(m->layers[0].alpha_lock);
    EXPECT_TRUE(m->layers[0].locked);
    EXPECT_EQ(m->layers[0].file, "layer-0.png");
}

TEST(CanvasMeta, BlendModeNames) {
    // Relies on the modes being numbered from 0 without gaps. The round trip alone would pass with
    // any set of distinct names, so the checks after the loop pin the real spellings.
    for (int i = 0; i < BLEND_MODE_COUNT; ++i) {
        const auto mode = static_cast<BlendMode>(i);
        auto back = blend_mode_from_name(blend_mode_name(mode));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(*back, mode);
    }
    EXPECT_EQ(*blend_mode_from_name("Add"), BlendMode::Add);
    // Names are matched with their case. The message has no position here; `read_meta` adds the
    // line and column.
    EXPECT_EQ(blend_mode_from_name("normal").error().message,
              "unknown variant `normal`, expected one of `Normal`, `Multiply`, `Screen`, "
              "`Overlay`, `Darken`, `Lighten`, `ColorDodge`, `ColorBurn`, `HardLight`, "
              "`SoftLight`, `Difference`, `Exclusion`, `Add`");
}

// Every message the reader gives, each with the place where reading stopped.
TEST(CanvasMeta, ReadErrors) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string blend_names =
        "`Normal`, `Multiply`, `Screen`, `Overlay`, `Darken`, `Lighten`, `ColorDodge`, "
        "`ColorBurn`, `HardLight`, `SoftLight`, `Difference`, `Exclusion`, `Add`";
    const Case cases[] = {
        {"\xFF", "stream did not contain valid UTF-8"},
        {R"({"width":2,"height":2,"active":0,"layers":[]})",
         "missing field `version` at line 1 column 44"},
        {R"({"version":1,"height":2,"active":0})", "missing field `width` at line 1 column 34"},
        {R"({"layers":[{"name":"a","opacity":1,"visible":true}]})",
         "missing field `blend` at line 1 column 49"},
        {"{\n  \"version\": 1\n}", "missing field `width` at line 3 column 0"},
        {R"({"version":1,"width":2,"width":2})", "duplicate field `width` at line 1 column 30"},
        {R"({"anim":{"fps":1,"fps":2}})", "duplicate field `fps` at line 1 column 22"},
        {R"({"version":1,"width":100.0})",
         "invalid type: floating point `100.0`, expected u32 at line 1 column 26"},
        {R"({"version":1,"width":-5})",
         "invalid value: integer `-5`, expected u32 at line 1 column 23"},
        {R"({"version":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
        {R"({"paper":[1,2,256]})", "invalid value: integer `256`, expected u8 at line 1 column 17"},
        {R"({"paper":[1,2]})",
         "invalid length 2, expected an array of length 3 at line 1 column 13"},
        {R"({"paper":[1,2,3,4]})", "trailing characters at line 1 column 17"},
        {R"({"paper":"white"})",
         "invalid type: string \"white\", expected an array of length 3 at line 1 column 16"},
        {R"([1,2,3,null,0])",
         "invalid length 5, expected struct Meta with 7 elements at line 1 column 13"},
        {R"([1,2,3,null,0,[["a",1,true,"Add"]]])",
         "invalid length 4, expected struct LayerMeta with 9 elements at line 1 column 32"},
        {R"([1,2,3,null,0,[],null,9])", "trailing characters at line 1 column 23"},
        {R"({"layers":[{"blend":"normal"}]})",
         "unknown variant `normal`, expected one of " + blend_names + " at line 1 column 28"},
        {R"({"layers":[{"blend":5}]})", "expected value at line 1 column 21"},
        {R"({"layers":[{"blend":null}]})", "expected value at line 1 column 21"},
        {R"({"layers":[{"blend":{"Add":1}}]})",
         "invalid type: integer `1`, expected unit at line 1 column 28"},
        {"5", "invalid type: integer `5`, expected struct Meta at line 1 column 1"},
        {R"({"layers":["x"]})",
         "invalid type: string \"x\", expected struct LayerMeta at line 1 column 14"},
        {R"({"anim":5})", "invalid type: integer `5`, expected struct Anim at line 1 column 9"},
        {R"({"layers":{}})", "invalid type: map, expected a sequence at line 1 column 10"},
        {R"({"active":true})", "invalid type: boolean `true`, expected u64 at line 1 column 14"},
        {R"({"anim":{"fps":1.5}})",
         "invalid type: floating point `1.5`, expected u32 at line 1 column 18"},
        {R"({"anim":{"onion":-1}})",
         "invalid value: integer `-1`, expected u32 at line 1 column 19"},
        {R"({"layers":[{"opacity":"x"}]})",
         "invalid type: string \"x\", expected f32 at line 1 column 25"},
        {R"({"anim":{"onion_opacity":false}})",
         "invalid type: boolean `false`, expected f32 at line 1 column 30"},
        {R"({"layers":[{"visible":null}]})",
         "invalid type: null, expected a boolean at line 1 column 26"},
        {R"({"anim":{"background":0}})",
         "invalid type: integer `0`, expected a boolean at line 1 column 23"},
        {R"({"layers":[{"name":5}]})",
         "invalid type: integer `5`, expected a string at line 1 column 20"},
        {R"({"layers":[{"file":3}]})",
         "invalid type: integer `3`, expected a string at line 1 column 20"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"({"version": 1, "width":)", "EOF while parsing a value at line 1 column 23"},
        {R"({"version":1,})", "trailing comma at line 1 column 14"},
        {with_layer("") + " x", "trailing characters at line 1 column 115"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {std::string(R"({"z":)") + std::string(128, '[') + std::string(128, ']') + "}",
         "recursion limit exceeded at line 1 column 133"},
    };
    for (const Case& c : cases) {
        auto m = read_meta(c.text);
        ASSERT_FALSE(m.ok()) << c.text;
        EXPECT_EQ(m.error().message, c.message) << c.text;
    }
    // One level less is still read: 128 levels with the outer object.
    EXPECT_TRUE(read_meta(with_layer(std::string(R"(,"z":)") + std::string(127, '[') +
                                     std::string(127, ']')))
                    .ok());
}

}  // namespace
}  // namespace ivelorn
