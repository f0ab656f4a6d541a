#include "app/workspace/selection_outline.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ivelorn
