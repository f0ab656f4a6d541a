#include "app/workspace/tools/select.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/app.h"
#include "app/canvas_test_util.h"
#include "app/workspace/workspace.h"
#include "engine/bounds.h"
#include "engine/document.h"

namespace ivelorn {
namespace {

App app_with_drawing(uint32_t w = 100, uint32_t h = 80) {
    App app;
    app.drawing = open_drawing_new(document_new(w, h), std::nullopt);
    workspace(app).tool = Tool::Select;
    return app;
}

void drag(App& app, SelectShape shape, std::vector<Vec2> points, platform::Modifiers press = {},
          platform::Modifiers release = {}, float zoom = 1.0f) {
    app.settings.select_shape = shape;
    selection_press(app, points.front(), press);
    for (size_t i = 1; i < points.size(); ++i) selection_drag_to(app, points[i], zoom);
    selection_release(app, release);
}

TEST(SelectionShape, EllipsePointCountFollowsItsSizeWithinLimits) {
    const struct {
        Vec2 b;
        size_t count;
    } cases[] = {
        {{20, 20}, 24},       // rx = ry = 10: 16 raised to 24
        {{1000, 1200}, 720},  // rx = 500, ry = 600: 880 limited to 720
        {{50, 50}, 40},       // 25 + 25 = 50, times 0.8
        {{31, 31}, 24},       // 24.8 truncated
        {{0, 0}, 24},         // a point still gives a polygon
    };
    for (const auto& c : cases) {
        const Vec2 pts[] = {{0, 0}, c.b};
        const std::vector<Vec2> poly = selection_shape_points(SelectShape::Ellipse, pts, false);
        EXPECT_EQ(poly.size(), c.count) << c.b.x << "," << c.b.y;
    }
    // The first point lies on the right end of the horizontal axis.
    const Vec2 pts[] = {{10, 10}, {30, 20}};
    const std::vector<Vec2> poly = selection_shape_points(SelectShape::Ellipse, pts, false);
    EXPECT_FLOAT_EQ(poly[0].x, 30.0f);
    EXPECT_FLOAT_EQ(poly[0].y, 15.0f);
}

TEST(SelectionShape, SquareFollowsTheDragDirection) {
    const Vec2 lower_left[] = {{100, 100}, {70, 110}};  // 30 x 10 to the lower left
    EXPECT_EQ(selection_shape_points(SelectShape::Rectangle, lower_left, true),
              (std::vector<Vec2>{{70, 100}, {100, 100}, {100, 130}, {70, 130}}));
    EXPECT_EQ(selection_shape_points(SelectShape::Rectangle, lower_left, false),
              (std::vector<Vec2>{{70, 100}, {100, 100}, {100, 110}, {70, 110}}));
    // A zero component counts as positive: straight up becomes up and to the right.
    const Vec2 up[] = {{0, 0}, {0, -8}};
    EXPECT_EQ(selection_shape_points(SelectShape::Rectangle, up, true),
              (std::vector<Vec2>{{0, -8}, {8, -8}, {8, 0}, {0, 0}}));
    // The lasso keeps its points whatever the flag.
    const Vec2 lasso[] = {{0, 0}, {5, 1}, {2, 7}};
    EXPECT_EQ(selection_shape_points(SelectShape::Lasso, lasso, true),
              (std::vector<Vec2>(std::begin(lasso), std::end(lasso))));
}

TEST(SelectionRelease, ShiftSquaresOnlyANewSelection) {
    // Shift at the release squares the box of a New press: 30 x 10 becomes 30 x 30.
    App app = app_with_drawing(200, 200);
    drag(app, SelectShape::Rectangle, {{100, 100}, {70, 110}}, {}, {.shift = true});
    EXPECT_EQ(selection_bounds(*app.drawing->document.selection), (Rect{70, 100, 100, 130}));
    // Shift already at the press adds, and then the box stays as dragged.
    App adding = app_with_drawing(200, 200);
    drag(adding, SelectShape::Rectangle, {{100, 100}, {70, 110}}, {.shift = true}, {.shift = true});
    EXPECT_EQ(selection_bounds(*adding.drawing->document.selection), (Rect{70, 100, 100, 110}));
}

TEST(SelectionRelease, CombineComesFromTheModifiersBeforeTheOptionsBar) {
    EXPECT_EQ(press_combine({.shift = true, .alt = true}, SelectCombine::Subtract),
              SelectCombine::Add);
    EXPECT_EQ(press_combine({.alt = true}, SelectCombine::Add), SelectCombine::Subtract);
    EXPECT_EQ(press_combine({}, SelectCombine::Add), SelectCombine::Add);
}

TEST(SelectionRelease, ClickDeselectsOnlyInNewMode) {
    for (const SelectCombine mode :
         {SelectCombine::New, SelectCombine::Add, SelectCombine::Subtract}) {
        App app = app_with_drawing();
        drag(app, SelectShape::Rectangle, {{10, 10}, {40, 30}});
        OpenDrawing& d = *app.drawing;
        ASSERT_TRUE(d.document.selection);
        const uint64_t revision = d.revision;
        workspace(app).select_combine = mode;
        drag(app, SelectShape::Rectangle, {{50, 50}});  // press and release, no move
        const bool deselects = mode == SelectCombine::New;
        EXPECT_EQ(d.document.selection.has_value(), !deselects);
        EXPECT_EQ(d.undo_stack.size(), deselects ? 2u : 1u);
        EXPECT_EQ(d.revision, deselects ? revision + 1 : revision);
        EXPECT_FALSE(d.modified);  // a selection is not saved with the drawing
    }
    // A drag of less than one square pixel is a click too; with no selection it leaves no step.
    App app = app_with_drawing();
    drag(app, SelectShape::Rectangle, {{10, 10}, {10.5f, 11.5f}});
    EXPECT_FALSE(app.drawing->document.selection);
    EXPECT_TRUE(app.drawing->undo_stack.empty());
}

TEST(SelectionRelease, DragsAreNotSnappedToPixels) {
    App app = app_with_drawing();
    drag(app, SelectShape::Rectangle, {{10.5f, 10.5f}, {20.5f, 40.5f}});
    const Document& doc = app.drawing->document;
    const MaskTile& t = *doc.selection->at({0, 0});
    EXPECT_EQ(t.v[tile_index(15, 20)], 255);
    EXPECT_GT(t.v[tile_index(10, 20)], 0);
    EXPECT_LT(t.v[tile_index(10, 20)], 255);
    EXPECT_EQ(t.v[tile_index(9, 20)], 0);
}

TEST(SelectionDrag, LassoPointsStayOneAndAHalfScreenPointsApart) {
    App app = app_with_drawing();
    app.settings.select_shape = SelectShape::Lasso;
    selection_press(app, {0, 0}, {});
    // At zoom 0.5, 1.5 screen points are 3 canvas pixels.
    for (const float x : {1.0f, 2.9f, 3.0f, 4.0f, 6.5f}) selection_drag_to(app, {x, 0}, 0.5f);
    EXPECT_EQ(test::drag_points(*app.drawing), (std::vector<Vec2>{{0, 0}, {3, 0}, {6.5f, 0}}));
    // The boxes hold only the press point and the latest one.
    app.settings.select_shape = SelectShape::Ellipse;
    selection_drag_to(app, {9, 9}, 0.5f);
    selection_drag_to(app, {7, 8}, 0.5f);
    EXPECT_EQ(test::drag_points(*app.drawing), (std::vector<Vec2>{{0, 0}, {7, 8}}));
}

TEST(SelectionRelease, SubtractingFromNothingLeavesNothing) {
    App app = app_with_drawing();
    drag(app, SelectShape::Ellipse, {{10, 10}, {50, 50}}, {.alt = true}, {.alt = true});
    EXPECT_FALSE(app.drawing->document.selection);
}

TEST(MagicWand, SelectsTheAreaAtTheClickOnce) {
    App app = app_with_drawing();
    Document& doc = app.drawing->document;
    Tile& t = layer_tile_mut(doc.layers[0], 0, 0);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            uint8_t* p = &t.px[tile_index(x, y) * 4];
            p[0] = 255, p[3] = 255;
        }
    }
    app.settings.select_shape = SelectShape::MagicWand;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    selection_press(app, {nan, 4.5f}, {});  // NaN is column 0
    ASSERT_TRUE(doc.selection);
    EXPECT_EQ(selection_bounds(*doc.selection), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(doc.selection->at({0, 0})->v[tile_index(9, 9)], 255);
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
    EXPECT_EQ(app.drawing->revision, 2u);
    EXPECT_FALSE(app.drawing->modified);
    EXPECT_TRUE(test::drag_points(*app.drawing).empty());  // no drag follows a wand click

    // Off the canvas: nothing at all.
    for (const Vec2 p : {Vec2{-0.5f, 5}, Vec2{100, 5}, Vec2{5, 80}, Vec2{5, -1e30f}}) {
        selection_press(app, p, {});
        EXPECT_EQ(app.drawing->undo_stack.size(), 1u) << p.x << "," << p.y;
    }
}

}  // namespace
}  // namespace ivelorn
