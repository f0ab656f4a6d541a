/*
 * Turns the selection mask into closed outlines and draws them as black lines with white dashes.
 * draw_selection_outline is the entry point: when the selection id differs from the kept one,
 * selection_outline_segments scans the mask row by row for edges and outline_loops orders them
 * into loops with running distances. The result stays in the drawing's canvas input. On each draw
 * the pieces are mapped to the screen, cut by clip_range, and dashed by outline_dashes with a
 * phase taken from the distance along the loop.
 */
#include "app/workspace/selection_outline.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "app/app.h"
#include "engine/bounds.h"

namespace ivelorn {
namespace {

// Mask bytes run from 0 to 255, so 127 counts as outside and 128 as inside.
constexpr uint8_t SELECTED_FROM = 128;
constexpr float DASH = 5.0f;
constexpr float DASH_PERIOD = 10.0f;

// Row y of the selection over columns x0..x1 (exclusive) as 0/1, off the canvas all 0.
void selected_row(const TileMap<MaskTile>& sel, uint32_t width, uint32_t height, int32_t y,
                  int32_t x0, int32_t x1, std::vector<uint8_t>& out) {
    // Clearing the whole row first lets the code below skip missing tiles and off-canvas columns.
    // `out` must hold at least x1 - x0 entries.
    std::fill(out.begin(), out.end(), 0);
    if (y < 0 || int64_t(y) >= int64_t(height)) return;
    const int32_t from = std::max(x0, 0);
    const int32_t to = int32_t(std::min<int64_t>(x1, width));
    for (int32_t x = from; x < to;) {
        // Steps to the next tile border so that each tile is looked up once per row: with
        // 256-pixel tiles, x = 300 gives 512, or `to` if that comes sooner.
        const int32_t tile_end = std::min(to, ((x >> TILE_SHIFT) + 1) << TILE_SHIFT);
        const auto it = sel.find(TileKey{x >> TILE_SHIFT, y >> TILE_SHIFT});
        if (it != sel.end()) {
            const MaskTile& t = *it->second;
            for (int32_t i = x; i < tile_end; ++i) {
                out[size_t(i - x0)] = t.v[tile_index(i, y)] >= SELECTED_FROM;
            }
        }
        x = tile_end;
    }
}

// The parameter range (0..1) of the segment a-b inside `clip`; none when it misses it.
std::optional<std::array<float, 2>> clip_range(Vec2 a, Vec2 b, const ViewRect& clip) {
    // Each axis narrows the range t0..t1 to the part between its two clip borders. For a = (0, 0),
    // b = (10, 0) and a clip of x 2..6, y -1..1, the x axis gives 0.2..0.6 and the y axis leaves
    // it alone.
    float t0 = 0.0f, t1 = 1.0f;
    const float d[2] = {b.x - a.x, b.y - a.y};
    const float lo[2] = {clip.x0 - a.x, clip.y0 - a.y};
    const float hi[2] = {clip.x1 - a.x, clip.y1 - a.y};
    for (int k = 0; k < 2; ++k) {
        // A segment parallel to this axis's borders is within them for its whole length or not at
        // all; testing that here also avoids dividing by zero.
        if (d[k] == 0.0f) {
            if (lo[k] > 0.0f || hi[k] < 0.0f) return std::nullopt;
            continue;
        }
        float e0 = lo[k] / d[k], e1 = hi[k] / d[k];
        // A segment running towards smaller coordinates meets the far border first, so the two are
        // put in order.
        if (e0 > e1) std::swap(e0, e1);
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
    }
    // Equal ends pass: a segment that only touches the clip gives a range of zero length.
    if (!(t0 <= t1)) return std::nullopt;
    return std::array<float, 2>{t0, t1};
}

Vec2 along(Vec2 a, Vec2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// A corner of the pixel grid.
struct GridPoint {
    int32_t x, y;
    friend bool operator==(GridPoint, GridPoint) = default;
};

struct GridPointHash {
    size_t operator()(GridPoint p) const {
        // x fills the upper 32 bits and y the lower. Going through uint32_t keeps a negative y
        // from spreading its sign bits over x.
        return std::hash<uint64_t>{}(uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y));
    }
};

}  // namespace

// Compares each row with the one above for horizontal edges and each pixel with its left neighbour
// for vertical ones. A single selected pixel at (3, 4) gives four segments: horizontals at y = 4
// and y = 5 from x 3 to 4, then verticals at x = 3 and x = 4 from y 4 to 5.
std::vector<Segment> selection_outline_segments(const TileMap<MaskTile>& selection, uint32_t width,
                                                uint32_t height) {
    std::vector<Segment> horizontal, vertical;
    const std::optional<Rect> b = selection_bounds(selection);
    if (!b) return {};
    const int32_t x0 = b->x0, x1 = b->x1;
    const size_t w = size_t(int64_t(x1) - x0);
    // One column of slack on the left for the left-neighbour test.
    std::vector<uint8_t> above(w, 0), row(w, 0), left(w + 1, 0);
    std::vector<int32_t> open(w + 1, -1);  // start row of the vertical run at each column boundary
    // Columns outside the bounds read as unselected, so the first and last columns get their outer
    // edges.
    auto state = [&](const std::vector<uint8_t>& r, int64_t i) {
        return i >= 0 && i < int64_t(w) ? r[size_t(i)] : uint8_t(0);
    };
    // Runs one row past the bounds, with that row taken as empty: this yields the bottom edges and
    // closes the vertical runs still open.
    for (int32_t y = b->y0; y <= b->y1; ++y) {
        if (y < b->y1) {
            selected_row(selection, width, height, y, x0, x1, row);
        } else {
            std::fill(row.begin(), row.end(), 0);
        }
        // Horizontal unit edges between this row and the one above.
        for (size_t i = 0; i < w;) {
            if (row[i] == above[i]) {
                ++i;
                continue;
            }
            // The run continues while the rows differ, whichever of them is selected, so it can
            // pass straight through a corner where two pixels touch diagonally. outline_loops cuts
            // it there.
            size_t j = i;
            while (j < w && row[j] != above[j]) ++j;
            horizontal.push_back(
                {float(x0 + int64_t(i)), float(y), float(x0 + int64_t(j)), float(y)});
            i = j;
        }
        // Vertical edges of this row, merged downwards with the rows before.
        for (size_t i = 0; i <= w; ++i) {
            const bool edge = y < b->y1 && state(row, int64_t(i)) != state(row, int64_t(i) - 1);
            if (edge && open[i] < 0) open[i] = y;
            if (!edge && open[i] >= 0) {
                const float x = float(x0 + int64_t(i));
                vertical.push_back({x, float(open[i]), x, float(y)});
                open[i] = -1;
            }
        }
        // This row becomes the one above for the next pass; the other buffer is overwritten before
        // it is read.
        std::swap(above, row);
    }
    // Runs were added as they closed, from top to bottom, and the stable sort keeps that order
    // within a column.
    std::stable_sort(vertical.begin(), vertical.end(),
                     [](const Segment& p, const Segment& q) { return p[0] < q[0]; });
    horizontal.insert(horizontal.end(), vertical.begin(), vertical.end());
    return horizontal;
}

// Works in three steps: cut the segments at every end lying on them, index the pieces by their two
// corners, then walk from corner to corner until no unused piece continues. The segments must be
// horizontal or vertical with whole-number coordinates.
std::vector<SelectionOutline::Piece> outline_loops(std::span<const Segment> segments) {
    // Every end, by row and by column, to find the corners where a straight run passes through
    // the end of another (two loops touching diagonally).
    std::unordered_map<int32_t, std::vector<int32_t>> ends_in_row, ends_in_column;
    const auto point = [](float x, float y) { return GridPoint{int32_t(x), int32_t(y)}; };
    for (const Segment& s : segments) {
        for (const GridPoint p : {point(s[0], s[1]), point(s[2], s[3])}) {
            ends_in_row[p.y].push_back(p.x);
            ends_in_column[p.x].push_back(p.y);
        }
    }
    // upper_bound below needs sorted lists, and a repeated end would produce a piece of zero
    // length.
    for (auto* lines : {&ends_in_row, &ends_in_column}) {
        for (auto& [line, v] : *lines) {
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
        }
    }
    // The pieces, cut at those corners.
    std::vector<std::array<GridPoint, 2>> pieces;
    for (const Segment& s : segments) {
        const GridPoint a = point(s[0], s[1]), b = point(s[2], s[3]);
        const bool horizontal = a.y == b.y;
        const std::vector<int32_t>& ends = horizontal ? ends_in_row[a.y] : ends_in_column[a.x];
        const int32_t lo = horizontal ? std::min(a.x, b.x) : std::min(a.y, b.y);
        const int32_t hi = horizontal ? std::max(a.x, b.x) : std::max(a.y, b.y);
        int32_t from = lo;
        // Starts at the first end beyond lo. A segment from 2 to 6 in a row with ends 2, 4, 6 and
        // 9 becomes 2-4 and 4-6. Its own far end is in the list, so the walk always reaches hi.
        for (auto it = std::upper_bound(ends.begin(), ends.end(), lo); it != ends.end(); ++it) {
            const int32_t to = std::min(*it, hi);
            pieces.push_back(horizontal ? std::array{GridPoint{from, a.y}, GridPoint{to, a.y}}
                                        : std::array{GridPoint{a.x, from}, GridPoint{a.x, to}});
            from = to;
            if (to == hi) break;
        }
    }
    // In a closed outline two pieces meet at an ordinary corner and four where loops touch.
    std::unordered_map<GridPoint, std::vector<size_t>, GridPointHash> at;
    for (size_t i = 0; i < pieces.size(); ++i) {
        for (const GridPoint& p : pieces[i]) at[p].push_back(i);
    }
    std::vector<SelectionOutline::Piece> out;
    out.reserve(pieces.size());
    std::vector<bool> used(pieces.size(), false);
    for (size_t first = 0; first < pieces.size(); ++first) {
        if (used[first]) continue;
        double distance = 0.0;
        GridPoint from = pieces[first][0], to = pieces[first][1];
        for (std::optional<size_t> i = first; i;) {
            used[*i] = true;
            out.push_back({{float(from.x), float(from.y), float(to.x), float(to.y)}, distance});
            // A piece lies along one axis, so one of the two terms is zero and the sum is its
            // length.
            distance += std::abs(to.x - from.x) + std::abs(to.y - from.y);
            // On along the loop; where two loops touch, turn rather than cross into the other.
            const bool was_horizontal = from.y == to.y;
            std::optional<size_t> next;
            for (const size_t j : at[to]) {
                // Skips the piece just walked, and ends the loop once it is back at a corner with
                // nothing left to follow.
                if (used[j]) continue;
                const bool horizontal = pieces[j][0].y == pieces[j][1].y;
                // The first free piece serves as a fallback and is replaced by one that turns; the
                // first turn found ends the search.
                if (!next || horizontal != was_horizontal) next = j;
                if (horizontal != was_horizontal) break;
            }
            if (next) {
                from = to;
                // A piece may be stored in either direction, so the walk goes to whichever end is
                // not the current corner.
                to = pieces[*next][0] == to ? pieces[*next][1] : pieces[*next][0];
            }
            i = next;
        }
    }
    return out;
}

std::vector<Segment> outline_dashes(Vec2 a, Vec2 b, const ViewRect& clip, double phase) {
    std::vector<Segment> out;
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    // The negated test also rejects NaN, and a zero length must not reach the divisions by len
    // below.
    if (!(len > 0.0f) || !std::isfinite(len)) return out;
    const std::optional<std::array<float, 2>> r = clip_range(a, b, clip);
    if (!r) return out;
    const float from = (*r)[0] * len, to = (*r)[1] * len;
    // t runs along a-b; a dash starts wherever phase + t is a whole number of periods.
    const float offset = -float(std::fmod(std::isfinite(phase) ? phase : 0.0, double(DASH_PERIOD)));
    // The last dash start at or before the visible part. With phase 3 the dashes start at -3, 7,
    // 17; if the visible part begins at 8, `first` is 7 and that dash is drawn from 8 to 12.
    // Starting here keeps the loop short however long the segment is.
    const float first = offset + std::floor((from - offset) / DASH_PERIOD) * DASH_PERIOD;
    for (float t = first; t < to; t += DASH_PERIOD) {
        const float s = std::max(t, from);
        const float e = std::min({t + DASH, len, to});
        // Skips a dash that ends before the visible part begins.
        if (s >= e) continue;
        const Vec2 p = along(a, b, s / len), q = along(a, b, e / len);
        out.push_back({p.x, p.y, q.x, q.y});
    }
    return out;
}

void draw_selection_outline(App& app, ImDrawList* list, const ViewRect& rect,
                            const ViewRect& clip) {
    OpenDrawing& d = *app.drawing;
    const Document& doc = d.document;
    if (!doc.selection || !d.view) return;
    std::optional<SelectionOutline>& kept = d.canvas_input->selection_outline;
    // Only the id is compared, so a change to the mask must come with a new selection_id or the
    // old outline stays on screen.
    if (!kept || kept->selection_id != doc.selection_id) {
        kept = SelectionOutline{doc.selection_id, outline_loops(selection_outline_segments(
                                                      *doc.selection, doc.width, doc.height))};
    }
    const View& view = *d.view;
    for (const SelectionOutline::Piece& piece : kept->pieces) {
        const Segment& s = piece.segment;
        const Vec2 a = canvas_to_screen(view, rect, {s[0], s[1]});
        const Vec2 b = canvas_to_screen(view, rect, {s[2], s[3]});
        const std::optional<std::array<float, 2>> r = clip_range(a, b, clip);
        if (!r) continue;
        const Vec2 p = along(a, b, (*r)[0]), q = along(a, b, (*r)[1]);
        // The solid black line goes down first and the white dashes on top, so black shows in the
        // gaps.
        list->AddLine(ImVec2(p.x, p.y), ImVec2(q.x, q.y), IM_COL32(0, 0, 0, 255), 1.0f);
        // The view scales every length alike, so the piece's own scale turns the loop's distance
        // in pixels into points.
        const double pixels = std::abs(s[2] - s[0]) + std::abs(s[3] - s[1]);
        // A piece 4 pixels long, starting 12 pixels along its loop and shown 8 points long, gets
        // phase 12 x 8 / 4 = 24: 4 points into the pattern, with 1 point of white left.
        const double phase = piece.start * std::hypot(b.x - a.x, b.y - a.y) / pixels;
        // Takes the unclipped ends, because the phase is counted from a; from a clipped end the
        // dashes would shift as the view moves.
        for (const Segment& dash : outline_dashes(a, b, clip, phase)) {
            list->AddLine(ImVec2(dash[0], dash[1]), ImVec2(dash[2], dash[3]), IM_COL32_WHITE, 1.0f);
        }
    }
}

}  // namespace ivelorn
