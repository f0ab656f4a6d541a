/*
 * Sends QA command strings one at a time through run_qa_command, with no script and no frames in
 * between, and checks what they leave in the document, the undo stack, the settings and the
 * workspace. Commands in a test act on the same App, so their order matters: a drawing has to be
 * made with "new" before the helpers that reach into it are used. Refusals and results come back
 * as lines in the fake host, which pile up until a test clears them. A second fixture does the
 * same for selections and gradients.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

#include "app/app.h"
#include "app/qa/commands.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/workspace.h"
#include "engine/bounds.h"
#include "qa_fake_host.h"

namespace ivelorn {
namespace {

using test::FakeQaHost;

// app.drawing is empty until a "new" command has run, and doc(), layer() and alpha_at() all go
// through it unchecked. GoogleTest builds a fresh fixture for each test, so no drawing, setting or
// reported line carries over.
struct QaCommands : testing::Test {
    App app;
    FakeQaHost host;
    void run(std::string_view command) { run_qa_command(app, host, command); }
    Document& doc() { return app.drawing->document; }
    Layer& layer() { return doc().layers[doc().active]; }
    // Looks at the active layer alone, not at the composed picture. Alpha is the top byte of the
    // packed pixel, so 0 means unpainted.
    uint8_t alpha_at(int32_t x, int32_t y) {
        return uint8_t(layer_pixel(doc(), doc().active, x, y) >> 24);
    }
};

// Sides are held to 1 to 16384 and a bad size is adjusted, not refused, which is why no line is
// reported.
TEST_F(QaCommands, NewWithDefaultsAndClampedSides) {
    run("new");
    ASSERT_TRUE(app.drawing);
    EXPECT_EQ(doc().width, 1600u);
    EXPECT_EQ(doc().height, 1200u);
    run("new:0,0");
    EXPECT_EQ(doc().width, 1u);
    EXPECT_EQ(doc().height, 1u);
    run("new:-5,1e20");
    EXPECT_EQ(doc().width, 1u);
    EXPECT_EQ(doc().height, 16384u);
    EXPECT_TRUE(host.lines.empty());
}

// With too few numbers the whole command is turned down: it is reported as unknown under its bare
// word, and neither paint nor an undo step results.
TEST_F(QaCommands, StrokePaintsOneUndoStepAndNeedsFourNumbers) {
    run("new:300,100");
    run("stroke:10,10,200");
    EXPECT_EQ(host.lines, std::vector<std::string>{"qa: unknown command stroke"});
    EXPECT_TRUE(app.drawing->undo_stack.empty());
    EXPECT_EQ(alpha_at(100, 10), 0);
    run("stroke:10,10,200,10");
    EXPECT_GT(alpha_at(100, 10), 200);
    EXPECT_EQ(alpha_at(100, 60), 0);
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
    EXPECT_TRUE(app.drawing->modified);
    run("undo");
    EXPECT_EQ(alpha_at(100, 10), 0);
    run("redo");
    EXPECT_GT(alpha_at(100, 10), 200);
}

// The mode is the first word; the four numbers are the line. A stroke over transparency changes
// nothing but still counts as one undo step.
TEST_F(QaCommands, RetouchModesAlongALine) {
    run("new:200,100");
    run("retouch:push,10,10,50");
    EXPECT_EQ(host.lines, std::vector<std::string>{"qa: unknown command retouch"});
    EXPECT_TRUE(app.drawing->undo_stack.empty());
    run("stroke:100,0,100,100");
    // A copy of the painted layer, put back before each case. Without it a case would start from
    // pixels the one before had changed, and the comparison with `before` would say nothing about
    // the command itself.
    const Layer painted = layer();
    const uint32_t before = layer_pixel(doc(), 0, 96, 50);
    struct Case {
        std::string_view command;
        bool moves_the_edge_pixel;
    };
    // The pixel at x = 96 lies at the edge of the paint: blurring and pushing reach it; a twirl
    // far away leaves it alone.
    for (Case c : {Case{"retouch:80,50,80,50", true}, Case{"retouch:blur,80,50,80,50", true},
                   Case{"retouch:push,60,50,92,50", true}, Case{"retouch:twirl,0,0,0,0", false}}) {
        layer() = painted;
        run(c.command);
        EXPECT_EQ(layer_pixel(doc(), 0, 96, 50) != before, c.moves_the_edge_pixel) << c.command;
    }
    const size_t steps = app.drawing->undo_stack.size();
    run("retouch:pinch,10,10,20,20");
    EXPECT_EQ(app.drawing->undo_stack.size(), steps + 1);
}

TEST_F(QaCommands, PenIsThinAtTheEnds) {
    run("new:500,200");
    run("size:30");
    run("pen:100,100,400,100");
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
    // Pressure 1 in the middle (the wave is at 6 sin(4.5) there), 0.05 at the start.
    const auto ink_rows = [&](int32_t x) {
        // Counts the inked pixels in one column. Rows 60 to 139 hold the whole width of the 30 px
        // brush, 15 to each side of y = 100, even with the wave's 6 px on top: 79 to 121.
        int rows = 0;
        for (int32_t y = 60; y < 140; ++y) rows += alpha_at(x, y) > 0;
        return rows;
    };
    EXPECT_GT(ink_rows(250), ink_rows(102) + 5);
    EXPECT_GT(ink_rows(102), 0);
}

// The given points are sampled with a wobble and a shape is fitted to them. A fit is painted in
// place of the wobbly stroke and shares its single undo step; the quickshape line is reported only
// when a fit was found.
TEST_F(QaCommands, ShapeReplacesTheWobblyStrokeByItsShape) {
    run("new:600,400");
    run("shape:10,10,200");
    EXPECT_EQ(host.lines, std::vector<std::string>{"qa: unknown command shape"});
    host.lines.clear();

    // An empty selection would stop any brush stroke; the shape paints regardless.
    doc().selection = TileMap<MaskTile>{};
    run("size:4");
    run("shape:100,100,500,100");
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_TRUE(host.lines[0].starts_with("qa: quickshape Line((100.0, 100.0), (48"))
        << host.lines[0];
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
    EXPECT_TRUE(app.drawing->modified);
    // The straight line, not the wobble: the wobbly samples reach 2 px off the line, the line
    // itself ends at the last sample (x about 481).
    EXPECT_GT(alpha_at(300, 100), 200);
    EXPECT_EQ(alpha_at(300, 104), 0);
    EXPECT_GT(alpha_at(478, 99), 0);
    EXPECT_EQ(alpha_at(495, 100), 0);

    // A square becomes an exact rectangle painted all round, the closing edge included.
    host.lines.clear();
    run("shape:100,150,300,150,300,350,100,350,100,150");
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_TRUE(host.lines[0].starts_with("qa: quickshape Polygon([")) << host.lines[0];
    // Takes the middle of each edge and searches 9 pixels across it, as the fitted rectangle may
    // lie a little off the given corners. Points with x = 200 are on the horizontal edges and are
    // searched in y, the others in x, so (300, 250) covers x 296 to 304.
    int edges_inked = 0;
    for (const auto& [x, y] : {std::pair{200, 150}, {300, 250}, {200, 350}, {100, 250}}) {
        for (int d = -4; d <= 4; ++d) {
            if (alpha_at(x + (x == 200 ? 0 : d), y + (x == 200 ? d : 0)) > 200) {
                ++edges_inked;
                // One hit is enough; without the break a thick edge would be counted several
                // times.
                break;
            }
        }
    }
    EXPECT_EQ(edges_inked, 4);
    EXPECT_EQ(alpha_at(200, 250), 0);
    EXPECT_EQ(app.drawing->undo_stack.size(), 2u);

    // No shape fits a tight zig-zag: the wobbly stroke stays, as one more undo step.
    host.lines.clear();
    run("shape:50,300,70,380,90,300,110,380,130,300,150,380,170,300");
    EXPECT_TRUE(host.lines.empty());
    EXPECT_EQ(app.drawing->undo_stack.size(), 3u);
    // (100, 340) is halfway along the leg from (90, 300) to (110, 380), so paint there shows that
    // the stroke itself was kept.
    EXPECT_GT(alpha_at(100, 340), 0);
}

TEST_F(QaCommands, BenchWithoutDrawingOnlyReports) {
    run("bench:2");
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(host.lines[0], std::regex("qa: bench 2 strokes in [0-9]+ ms")))
        << host.lines[0];
    EXPECT_TRUE(std::regex_match(host.lines[1], std::regex("qa: page faults [0-9]+")))
        << host.lines[1];
}

TEST_F(QaCommands, BenchPaintsItsStrokes) {
    run("new:1900,1100");
    run("bench:3");
    EXPECT_EQ(app.drawing->undo_stack.size(), 3u);
    EXPECT_GT(alpha_at(30, 40), 0);                      // stroke 0 starts at (30, 40)
    EXPECT_GT(alpha_at(30, 86), 0);                      // stroke 2 at (30, 86)
    EXPECT_TRUE(app.drawing->tile_cache->dirty.empty());  // the one texture refresh ran
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_TRUE(host.lines[0].starts_with("qa: bench 3 strokes in "));
}

// These are ignored in silence while no drawing is open: no drawing is made and no line is
// reported, unlike a command whose word is unknown.
TEST_F(QaCommands, CommandsWithoutDrawingDoNothing) {
    for (const char* c : {"stroke:1,1,5,5", "shape:1,1,50,50", "layerset:hide", "active:2", "lock",
                          "reference", "canvas:10,10", "view:zoom,2", "save:/tmp/x.png", "undo",
                          "redo", "layer", "canvas:rotcw"}) {
        run(c);
    }
    EXPECT_FALSE(app.drawing);
    EXPECT_TRUE(host.lines.empty());
}

struct BlendCase {
    const char* label;
    std::optional<BlendMode> mode;
};

class BlendLabels : public testing::TestWithParam<BlendCase> {};

// The whole label has to match, spaces and brackets included; only letter case is free. "Add" is
// not short for "Add (Linear Dodge)", and " Normal" fails for its leading space.
TEST_P(BlendLabels, IgnoreLetterCase) {
    EXPECT_EQ(blend_mode_from_label(GetParam().label), GetParam().mode) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(Table, BlendLabels,
                         testing::Values(BlendCase{"Normal", BlendMode::Normal},
                                         BlendCase{"multiply", BlendMode::Multiply},
                                         BlendCase{"MULTIPLY", BlendMode::Multiply},
                                         BlendCase{"color dodge", BlendMode::ColorDodge},
                                         BlendCase{"Soft Light", BlendMode::SoftLight},
                                         BlendCase{"Exclusion", BlendMode::Exclusion},
                                         BlendCase{"Add (Linear Dodge)", BlendMode::Add},
                                         BlendCase{"Add", std::nullopt},
                                         BlendCase{" Normal", std::nullopt},
                                         BlendCase{"", std::nullopt},
                                         BlendCase{"ColorDodge", std::nullopt}));

// Nine layerset commands give nine undo steps and nine revisions, counting those that change
// nothing, such as opacity 1 set again or an unknown word.
TEST_F(QaCommands, LayersetChangesTheActiveLayerAsOneUndoStep) {
    run("new:64,64");
    const uint64_t revision = app.drawing->revision;
    run("layerset:blend,multiply");
    EXPECT_EQ(layer().blend, BlendMode::Multiply);
    // "Add" is no full label, so the lookup finds nothing and the mode falls back to Normal
    // instead of staying at Multiply.
    run("layerset:blend,Add");
    EXPECT_EQ(layer().blend, BlendMode::Normal);
    run("layerset:opacity,0.25");
    EXPECT_FLOAT_EQ(layer().opacity, 0.25f);
    run("layerset:opacity,7");
    EXPECT_FLOAT_EQ(layer().opacity, 1.0f);
    run("layerset:opacity, 0.5");  // the value is read untrimmed: not a number gives 1
    EXPECT_FLOAT_EQ(layer().opacity, 1.0f);
    run("layerset:hide");
    EXPECT_FALSE(layer().visible);
    run("layerset:clip");
    EXPECT_TRUE(layer().clip);
    // This sets alpha_lock; the separate "lock" command, tested below, sets `locked` instead and
    // records no undo step.
    run("layerset:lock");
    EXPECT_TRUE(layer().alpha_lock);
    run("layerset:whatever");
    EXPECT_EQ(app.drawing->undo_stack.size(), 9u);
    EXPECT_EQ(app.drawing->revision, revision + 9);
    EXPECT_TRUE(app.drawing->modified);
}

// The index given to "active" is held to the layers there are: with three layers 99 becomes 2 and
// -3 becomes 0.
TEST_F(QaCommands, LayerActiveLockAndReference) {
    run("new:64,64");
    run("layer");
    run("layer:dup");
    ASSERT_EQ(doc().layers.size(), 3u);
    run("active:0");
    EXPECT_EQ(doc().active, 0u);
    run("active:99");
    EXPECT_EQ(doc().active, 2u);
    run("active:-3");
    EXPECT_EQ(doc().active, 0u);
    const size_t undo_steps = app.drawing->undo_stack.size();
    const uint64_t revision = app.drawing->revision;
    run("lock");
    run("reference");
    EXPECT_TRUE(layer().locked);
    EXPECT_TRUE(layer().reference);
    EXPECT_EQ(app.drawing->undo_stack.size(), undo_steps);
    EXPECT_EQ(app.drawing->revision, revision);
    run("active:2");
    run("layer:del");
    EXPECT_EQ(doc().layers.size(), 2u);
}

// Growing from 100 x 100 to 200 x 120 shifts the picture by half the difference, 50 and 10, so the
// dot at (50, 50) is found at (100, 60).
TEST_F(QaCommands, CanvasResizeKeepsThePictureCentred) {
    run("new:100,100");
    run("size:4");
    run("stroke:50,50,50.5,50");
    ASSERT_GT(alpha_at(50, 50), 0);
    run("view:zoom,3");
    ASSERT_TRUE(app.drawing->view);
    run("canvas:200,120");
    EXPECT_EQ(doc().width, 200u);
    EXPECT_EQ(doc().height, 120u);
    EXPECT_GT(alpha_at(100, 60), 0);
    EXPECT_EQ(alpha_at(50, 50), 0);
    EXPECT_FALSE(app.drawing->view);  // a fit is requested
    run("canvas:100000,50,scale");
    EXPECT_EQ(doc().width, 16384u);
    EXPECT_EQ(doc().height, 50u);
    run("canvas:rotcw");
    EXPECT_EQ(doc().width, 50u);
    const size_t steps = app.drawing->undo_stack.size();
    run("canvas:5");
    EXPECT_EQ(app.drawing->undo_stack.size(), steps);
}

TEST_F(QaCommands, ViewKinds) {
    run("new:1000,500");
    host.rect = {0, 0, 564, 564};
    run("view:zoom,0");
    EXPECT_FLOAT_EQ(app.drawing->view->zoom, MIN_ZOOM);
    run("view:zoom,1000");
    EXPECT_FLOAT_EQ(app.drawing->view->zoom, MAX_ZOOM);
    run("view:zoom,2.5");
    EXPECT_FLOAT_EQ(app.drawing->view->zoom, 2.5f);
    // Degrees become radians with the factor pi / 180, and the angle is not wrapped: 450 stays 450
    // and is not brought down to 90.
    run("view:rot,450");
    EXPECT_FLOAT_EQ(app.drawing->view->rotation, 450.0f * 0.017453292f);
    run("view:flip");
    EXPECT_TRUE(app.drawing->view->mirror);
    run("view:fit");
    const View v = *app.drawing->view;
    // The pan is the drawing's centre. The width decides the zoom: at 0.5 the 1000 px take 500 of
    // the window's 564, leaving 64, while the 500 px of height take only 250.
    EXPECT_EQ(v.pan, (Vec2{500.0f, 250.0f}));
    EXPECT_FLOAT_EQ(v.zoom, 0.5f);
    EXPECT_EQ(v.rotation, 0.0f);
    EXPECT_FALSE(v.mirror);
}

// Size and opacity go to the settings of the tool in use, so the tool has to be chosen first.
// Smudge and retouch keep the opacity as their strength. Opacities are held to 0 to 1, and a size
// of 0 is raised to 1.
TEST_F(QaCommands, ToolSizeAndOpacityFollowTheTool) {
    run("tool:eraser");
    EXPECT_EQ(workspace(app).tool, Tool::Eraser);
    run("size:25");
    run("opacity:0.5");
    EXPECT_EQ(app.settings.eraser_size, 25.0f);
    EXPECT_EQ(app.settings.eraser_opacity, 0.5f);
    run("tool:smudge");
    run("opacity:3");
    EXPECT_EQ(app.settings.smudge_strength, 1.0f);
    run("size:0");
    EXPECT_EQ(app.settings.smudge_size, 1.0f);
    run("tool:retouch");
    run("opacity:-1");
    EXPECT_EQ(app.settings.retouch_strength, 0.0f);
    run("tool:pencil");
    EXPECT_EQ(workspace(app).tool, Tool::Brush);
    run("size");
    run("opacity:0.3");
    const Brush& b = app.settings.brushes[size_t(app.settings.brush)];
    EXPECT_EQ(b.size, 10.0f);
    EXPECT_FLOAT_EQ(b.opacity, 0.3f);
    // The transform tool stays only with something to lift.
    run("new:300,100");
    run("stroke:10,10,200,10");
    run("tool:transform");
    EXPECT_EQ(workspace(app).tool, Tool::Transform);
    run("tool:fill");
    EXPECT_EQ(workspace(app).tool, Tool::Fill);
}

// "tool" sets any tool but the transform directly: a pending adjustment or transform stays
// pending, nothing is committed, and the tool before is not kept.
TEST_F(QaCommands, ToolSetsTheToolWithoutCommittingPendingWork) {
    run("new:300,100");
    run("stroke:10,10,200,10");
    const size_t steps = app.drawing->undo_stack.size();
    run("filter:blur,4");
    ASSERT_TRUE(app.drawing->adjustment);
    run("tool:select");
    EXPECT_EQ(workspace(app).tool, Tool::Select);
    EXPECT_TRUE(app.drawing->adjustment);
    EXPECT_EQ(app.drawing->undo_stack.size(), steps);
    run("filter:cancel");
    run("tool:transform");
    ASSERT_TRUE(app.drawing->transform);
    EXPECT_EQ(workspace(app).previous_tool, Tool::Select);
    // Leaving by this command does not touch previous_tool: it still names the tool from before
    // the transform, not the transform.
    run("tool:eraser");
    EXPECT_EQ(workspace(app).tool, Tool::Eraser);
    EXPECT_TRUE(app.drawing->transform);
    EXPECT_EQ(workspace(app).previous_tool, Tool::Select);
    EXPECT_EQ(app.drawing->undo_stack.size(), steps);
}

TEST_F(QaCommands, BrushColourAndSymmetry) {
    const uint64_t last = app.settings.brushes.size() - 1;
    // The index has to be plain digits with at most a plus sign. Anything else, such as -1 or a
    // leading blank, gives brush 0, while a number past the end gives the last brush.
    const std::pair<const char*, uint64_t> brushes[] = {
        {"brush:3", 3}, {"brush:+2", 2}, {"brush:999", last}, {"brush:-1", 0}, {"brush: 3", 0}};
    for (const auto& [c, want] : brushes) {
        run(c);
        EXPECT_EQ(app.settings.brush, want) << c;
    }
    run("color:#ff8000");
    EXPECT_EQ(app.settings.color, (Rgb{255, 128, 0}));
    run("color:zz");
    EXPECT_EQ(app.settings.color, (Rgb{255, 128, 0}));
    // The rows run in order on the same settings. "sym:r" without a count gives 6 although an
    // earlier row set 12, so the count is not remembered from the last radial command.
    const std::pair<const char*, Symmetry> syms[] = {
        {"sym:v", {SymmetryMode::Vertical, 0}},    {"sym:r12", {SymmetryMode::Radial, 12}},
        {"sym:h", {SymmetryMode::Horizontal, 12}}, {"sym:r", {SymmetryMode::Radial, 6}},
        {"sym:r300", {SymmetryMode::Radial, 6}},   {"sym:q", {SymmetryMode::Quadrant, 6}},
        {"sym:x", {SymmetryMode::Off, 6}},         {"sym", {SymmetryMode::Off, 6}},
    };
    for (const auto& [c, want] : syms) {
        run(c);
        EXPECT_EQ(app.settings.symmetry.mode, want.mode) << c;
        if (want.mode == SymmetryMode::Radial) {
            EXPECT_EQ(app.settings.symmetry.radial_count, want.radial_count) << c;
        }
    }
}

// The extension chooses the format. Writing in this way does not make the file the drawing's own:
// path stays empty and the modified mark set by the stroke remains.
TEST_F(QaCommands, SaveAndExportWriteWithoutTouchingTheDrawing) {
    const auto dir = std::filesystem::temp_directory_path() / "ivelorn-qa-commands-save";
    std::filesystem::create_directories(dir);
    run("new:40,30");
    run("stroke:5,5,30,20");
    const auto png = (dir / "out.png").string();
    const auto native = (dir / "out.ivelorn").string();
    run("save:" + png);
    run("export:" + native);
    run("save:" + (dir / "out.txt").string());
    const auto missing = (dir / "missing" / "x.png").string();
    run("export:" + missing);
    EXPECT_EQ(host.lines, (std::vector<std::string>{"qa: wrote " + png, "qa: wrote " + native,
                                                    "qa: write failed: unsupported file type .txt",
                                                    "qa: write failed: write " + missing +
                                                        ": No such file or directory"}));
    EXPECT_TRUE(std::filesystem::file_size(png) > 0);
    EXPECT_TRUE(std::filesystem::file_size(native) > 0);
    EXPECT_FALSE(app.drawing->path);
    EXPECT_TRUE(app.drawing->modified);
    std::filesystem::remove_all(dir);
}

// A popup name that is not known closes the popup that was open. Command words are matched with
// their letter case, so "New" and "Stroke" are unknown and are reported without their arguments.
TEST_F(QaCommands, HomeHideuiPopAndUnknownWords) {
    run("pop:layers");
    EXPECT_EQ(workspace(app).popup, Popup::Layers);
    run("pop:color");
    EXPECT_EQ(workspace(app).popup, Popup::Colour);
    run("pop:nothing");
    EXPECT_EQ(workspace(app).popup, Popup::None);
    run("hideui");
    EXPECT_TRUE(app.ui_hidden);
    run("new:10,10");
    run("home");
    EXPECT_FALSE(app.drawing);
    run("New:5,5");
    run("Stroke:1,1,9,9");
    run("frobnicate");
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{"qa: unknown command New", "qa: unknown command Stroke",
                                        "qa: unknown command frobnicate"}));
}

}  // namespace
}  // namespace ivelorn

namespace ivelorn {
namespace {

struct QaSelection : testing::Test {
    App app;
    test::FakeQaHost host;
    void run(std::string_view command) { run_qa_command(app, host, command); }
    // Empty both when the document has no selection and when the selection has no bounds, so a
    // test cannot tell the two apart by this.
    std::optional<Rect> selected() {
        const Document& doc = app.drawing->document;
        return doc.selection ? selection_bounds(*doc.selection) : std::nullopt;
    }
};

// "sel" amounts are i32 with a sign and digits only; anything else is the default 4.
TEST_F(QaSelection, SelAmounts) {
    // The selection spans 20 to 40 on both axes, so the default 4 gives 20 - 4 = 16 and 40 + 4 =
    // 44. Amounts with a blank, a fraction or a sign alone all land there.
    const struct {
        const char* command;
        Rect bounds;
    } cases[] = {
        {"sel:grow,-3", {22, 22, 38, 38}},  {"sel:grow", {16, 16, 44, 44}},
        {"sel:grow,+2", {18, 18, 42, 42}},  {"sel:grow, 2", {16, 16, 44, 44}},
        {"sel:grow,2.5", {16, 16, 44, 44}}, {"sel:grow,-", {16, 16, 44, 44}},
    };
    for (const auto& c : cases) {
        run("new:100,100");
        run("select:rect,20,20,40,40");
        run(c.command);
        EXPECT_EQ(selected(), c.bounds) << c.command;
    }
    EXPECT_TRUE(host.lines.empty());
}

// "select" starts afresh, "selectadd" joins and "selectsub" cuts away. The shape used by "select"
// is also stored in the settings as the current selection shape, and so is the wand.
TEST_F(QaSelection, ShapesCombineAndTheWand) {
    run("new:100,100");
    run("select:ellipse,10,10,50,50");
    EXPECT_EQ(app.settings.select_shape, SelectShape::Ellipse);
    run("selectadd:rect,60,60,70,80");
    EXPECT_EQ(selected(), (Rect{10, 10, 70, 80}));
    run("selectsub:rect,0,0,100,100");
    EXPECT_FALSE(selected());
    run("select:lasso,10,10,30,10,30,30");
    EXPECT_EQ(app.settings.select_shape, SelectShape::Lasso);
    EXPECT_EQ(selected(), (Rect{10, 10, 30, 30}));
    run("wand:500,5");  // off the canvas
    EXPECT_EQ(app.settings.select_shape, SelectShape::MagicWand);
    EXPECT_EQ(selected(), (Rect{10, 10, 30, 30}));
    run("wand:5");
    EXPECT_EQ(host.lines, std::vector<std::string>{"qa: unknown command wand"});
    run("selshape:1");
    EXPECT_EQ(app.settings.select_shape, SelectShape::Ellipse);
}

TEST_F(QaSelection, GradientIsRadialOnlyWhenTheWordComesLast) {
    run("new:100,10");
    // A leading "radial" is not taken as the mode: the four numbers still give a gradient, but a
    // linear one.
    run("gradient:radial,0,0,100,0");
    EXPECT_EQ(app.settings.fill_mode, FillMode::LinearGradient);
    run("gradient:50,0,100,0,radial");
    EXPECT_EQ(app.settings.fill_mode, FillMode::RadialGradient);
    EXPECT_EQ(app.drawing->undo_stack.size(), 2u);
    run("gradient:1,2,3");
    EXPECT_EQ(host.lines, std::vector<std::string>{"qa: unknown command gradient"});
}

}  // namespace
}  // namespace ivelorn
