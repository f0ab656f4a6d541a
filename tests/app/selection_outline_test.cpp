#include "app/workspace/selection_outline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/document.h"
#include "engine/selection.h"

namespace ivelorn {
namespace {

TileMap<MaskTile> selection_of(uint32_t w, uint32_t h, std::vector<std::pair<int, int>> pixels,
                               uint8_t value = 255) {
    Document doc = document_new(w, h);
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    for (const auto& [x, y] : pixels) mask[size_t(y) * w + size_t(x)] = value;
    set_selection_from_mask(doc, mask);
    return doc.selection ? *doc.selection : TileMap<MaskTile>{};
}

TEST(SelectionOutline, OnePixelGivesFourUnitEdgesHorizontalFirst) {
    EXPECT_EQ(selection_outline_segments(selection_of(10, 10, {{3, 4}}), 10, 10),
              (std::vector<Segment>{{3, 4, 4, 4}, {3, 5, 4, 5}, {3, 4, 3, 5}, {4, 4, 4, 5}}));
}

TEST(SelectionOutline, RunsMergeAndHalfCoverageDecides) {
    // An L across a tile boundary: one row of three, and a column of two below its left end.
    const auto l = selection_of(300, 10, {{255, 2}, {256, 2}, {257, 2}, {255, 3}});
    EXPECT_EQ(selection_outline_segments(l, 300, 10), (std::vector<Segment>{{255, 2, 258, 2},
                                                                            {256, 3, 258, 3},
                                                                            {255, 4, 256, 4},
                                                                            {255, 2, 255, 4},
                                                                            {256, 3, 256, 4},
                                                                            {258, 2, 258, 3}}));
    EXPECT_TRUE(selection_outline_segments(selection_of(10, 10, {{1, 1}}, 127), 10, 10).empty());
    EXPECT_EQ(selection_outline_segments(selection_of(10, 10, {{1, 1}}, 128), 10, 10).size(), 4u);
}

void expect_near(const std::vector<Segment>& got, const std::vector<Segment>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-4f) << i << "," << k;
    }
}

TEST(SelectionOutline, DashesStartAtTheSegmentAndStayInsideTheView) {
    const ViewRect all{-1000, -1000, 1000, 1000};
    expect_near(outline_dashes({0, 0}, {23, 0}, all),
                {{0, 0, 5, 0}, {10, 0, 15, 0}, {20, 0, 23, 0}});
    // Cut by the view: the dashes keep their places along the segment.
    expect_near(outline_dashes({0, 0}, {0, 30}, {-5, 12, 5, 27}), {{0, 12, 0, 15}, {0, 20, 0, 25}});
    EXPECT_TRUE(outline_dashes({0, 0}, {30, 0}, {0, 5, 40, 9}).empty());
    // A segment a million points long costs only the dashes inside the view.
    EXPECT_EQ(outline_dashes({-1e6f, 0}, {1e6f, 0}, {0, -1, 100, 1}).size(), 10u);
}

TEST(SelectionOutline, DashesKeepThePatternFromThePhase) {
    const ViewRect all{-1000, -1000, 1000, 1000};
    // 7 points into the pattern: 3 of gap are left, then a dash.
    expect_near(outline_dashes({0, 0}, {20, 0}, all, 7.0), {{3, 0, 8, 0}, {13, 0, 18, 0}});
    // 32 points in (a whole number of periods and 2): the dash started before a goes on.
    expect_near(outline_dashes({0, 0}, {10, 0}, all, 32.0), {{0, 0, 3, 0}, {8, 0, 10, 0}});
}

// Every piece of a walked outline starts where the one before ended, a loop closes where it
// began, and the distances add up along each loop.
void expect_closed_loops(const std::vector<SelectionOutline::Piece>& pieces, size_t segments) {
    ASSERT_GE(pieces.size(), segments);
    size_t loop_start = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Segment& s = pieces[i].segment;
        const bool last = i + 1 == pieces.size() || pieces[i + 1].start == 0.0;
        const float length = std::abs(s[2] - s[0]) + std::abs(s[3] - s[1]);
        if (!last) {
            const Segment& next = pieces[i + 1].segment;
            EXPECT_EQ(next[0], s[2]) << i;
            EXPECT_EQ(next[1], s[3]) << i;
            EXPECT_EQ(pieces[i + 1].start, pieces[i].start + length) << i;
        } else {
            const Segment& first = pieces[loop_start].segment;
            EXPECT_EQ(s[2], first[0]) << "loop ending at " << i;
            EXPECT_EQ(s[3], first[1]) << "loop ending at " << i;
            loop_start = i + 1;
        }
    }
}

TEST(SelectionOutline, LoopsRunOnAcrossSegments) {
    // A filled circle of radius 20: a staircase of short runs all round.
    std::vector<std::pair<int, int>> disc;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            if ((x - 25) * (x - 25) + (y - 25) * (y - 25) <= 400) disc.push_back({x, y});
        }
    }
    const auto segments = selection_outline_segments(selection_of(50, 50, disc), 50, 50);
    const auto loops = outline_loops(segments);
    expect_closed_loops(loops, segments.size());
    double perimeter = 0.0;
    for (const Segment& s : segments) perimeter += std::abs(s[2] - s[0]) + std::abs(s[3] - s[1]);
    const Segment& end = loops.back().segment;
    EXPECT_EQ(loops.back().start + std::abs(end[2] - end[0]) + std::abs(end[3] - end[1]),
              perimeter);

    // Drawn at zoom 1, about half of the outline is white in every quarter of the circle: the
    // pattern does not start again on every one-pixel step (which made the steps all white).
    const ViewRect all{-1000, -1000, 1000, 1000};
    double white[4] = {}, length[4] = {};
    const auto quarter = [](float x, float y) { return (x < 25 ? 0 : 1) + (y < 25 ? 0 : 2); };
    for (const SelectionOutline::Piece& p : loops) {
        const Segment& s = p.segment;
        length[quarter(s[0], s[1])] += std::abs(s[2] - s[0]) + std::abs(s[3] - s[1]);
        for (const Segment& d : outline_dashes({s[0], s[1]}, {s[2], s[3]}, all, p.start)) {
            white[quarter(s[0], s[1])] += std::hypot(d[2] - d[0], d[3] - d[1]);
        }
    }
    for (int q = 0; q < 4; ++q) EXPECT_NEAR(white[q] / length[q], 0.5, 0.1) << "quarter " << q;
}

TEST(SelectionOutline, LoopsTouchingAtACornerEachClose) {
    // Two pixels meeting diagonally: the runs through the shared corner are cut there.
    const auto segments =
        selection_outline_segments(selection_of(10, 10, {{1, 1}, {2, 2}}), 10, 10);
    const auto loops = outline_loops(segments);
    expect_closed_loops(loops, segments.size());
    double total = 0.0;
    for (const auto& p : loops) {
        total += std::abs(p.segment[2] - p.segment[0]) + std::abs(p.segment[3] - p.segment[1]);
    }
    EXPECT_EQ(total, 8.0);
    EXPECT_TRUE(outline_loops({}).empty());
}

}  // namespace
}  // namespace ivelorn
