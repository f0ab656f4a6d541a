/*
 * Reads SVG-style path data into a list of moves, lines, cubics and closes, and replays that list
 * on a cairo context. The parser pulls tokens from a Scanner and reduces the other commands to
 * those four verbs: horizontal and vertical moves become lines, quadratics and arcs become cubics.
 * It carries the current point, the sub-path's start and the last control point from one command
 * to the next. Reading stops at the first thing it can't use, and what came before is kept.
 */
#include "ui/vector_path.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace ivelorn {

void VectorPath::move_to(Vec2 p) {
    // A move right after a move replaces it, so no empty sub-path is left behind: "M0 0 M5 5"
    // gives one move, to (5, 5).
    if (!segments.empty() && segments.back().verb == PathVerb::Move) {
        segments.back().p[0] = p;
    } else {
        segments.push_back({PathVerb::Move, {p}});
    }
}

void VectorPath::close() {
    // Closing twice in a row adds nothing.
    if (!segments.empty() && segments.back().verb == PathVerb::Close) return;
    segments.push_back({PathVerb::Close, {}});
}

namespace {

Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}

// The tokens of path data: command letters, numbers, and the single-digit flags of arcs (which
// may stand without separators, as in "a1 1 0 0110 10").
class Scanner {
  public:
    // Keeps a view and no copy, so the text must outlive the scanner.
    explicit Scanner(std::string_view s) : s_(s) {}

    void skip_separators() {
        // The cast matters because isspace is undefined for negative char values, which bytes
        // above 127 can be. The other character tests do the same.
        while (i_ < s_.size() &&
               (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ','))
            ++i_;
    }
    bool at_end() {
        skip_separators();
        return i_ >= s_.size();
    }
    // Looks at the first character only. A lone "-" passes here and is then refused by number().
    bool at_number() {
        skip_separators();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }
    std::optional<char> command() {
        skip_separators();
        if (i_ >= s_.size() || !std::isalpha(static_cast<unsigned char>(s_[i_]))) return {};
        return s_[i_++];
    }
    // Takes the longest run that forms a number and stops where it can't continue, so "10-5" reads
    // as 10 and -5, and "1.5.5" as 1.5 and .5.
    std::optional<float> number() {
        skip_separators();
        size_t j = i_;
        if (j < s_.size() && (s_[j] == '-' || s_[j] == '+')) ++j;
        const size_t digits_start = j;
        while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
        if (j < s_.size() && s_[j] == '.') {
            ++j;
            while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
        }
        // At least one digit is required: a bare sign or a bare point is no number.
        if (j == digits_start || (j == digits_start + 1 && s_[digits_start] == '.')) return {};
        // An exponent counts only if a digit follows. "2e3" is 2000, while in "2em" the number
        // ends at 2 and the "e" stays unread.
        if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
            size_t k = j + 1;
            if (k < s_.size() && (s_[k] == '-' || s_[k] == '+')) ++k;
            if (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) {
                while (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) ++k;
                j = k;
            }
        }
        // strtof needs a terminating zero, which a view doesn't promise.
        const std::string text(s_.substr(i_, j - i_));
        i_ = j;
        const float v = std::strtof(text.c_str(), nullptr);
        // A value too large for a float, such as 1e99, comes back infinite and is refused.
        if (!std::isfinite(v)) return {};
        return v;
    }
    // Takes exactly one character, where number() would swallow the run. In "0110 10" two calls
    // give 0 and 1, and the coordinates 10 and 10 are left.
    std::optional<bool> flag() {
        skip_separators();
        if (i_ >= s_.size() || (s_[i_] != '0' && s_[i_] != '1')) return {};
        return s_[i_++] == '1';
    }

  private:
    std::string_view s_;
    size_t i_ = 0;
};

// The arc from p0 to p1 on an ellipse of radii rx, ry turned by phi degrees, as cubics: the
// endpoint form is converted to the centre form, and the sweep cut into pieces of at most 90°.
void arc_to(VectorPath& path, Vec2 p0, float rx, float ry, float phi_deg, bool large, bool sweep,
            Vec2 p1) {
    // With equal end points the chord has no direction to fix a centre, so nothing is drawn.
    if (p0 == p1) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // A zero radius leaves a straight line, and must be caught before the divisions by the radii
    // below.
    if (rx == 0.0f || ry == 0.0f) {
        path.line_to(p1);
        return;
    }
    const double phi = phi_deg * std::numbers::pi / 180.0;
    const double cs = std::cos(phi), sn = std::sin(phi);
    const double dx = (p0.x - p1.x) / 2.0, dy = (p0.y - p1.y) / 2.0;
    // Half the chord, turned into the ellipse's own axes. With the chord's midpoint as origin, p0
    // is (x1, y1) and p1 is (-x1, -y1).
    const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    double a = rx, b = ry;
    // Above 1 the chord is too long for the ellipse. Radii 1 with points 4 apart give 4, so both
    // radii double to 2 and the arc is a half circle.
    const double lambda = (x1 * x1) / (a * a) + (y1 * y1) / (b * b);
    if (lambda > 1.0) {  // radii too small to join the points: scale them up just enough
        a *= std::sqrt(lambda);
        b *= std::sqrt(lambda);
    }
    const double num = a * a * b * b - a * a * y1 * y1 - b * b * x1 * x1;
    const double den = a * a * y1 * y1 + b * b * x1 * x1;
    // After scaling, the numerator should be 0, but rounding may push it just below; the clamp
    // keeps the square root from giving NaN.
    double coef = den == 0.0 ? 0.0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses pass through both points, and the sign picks the centre. From (0, 0) to (10,
    // 10) with radii 10, large off and sweep on, coef stays +1 and the centre is (0, 10).
    if (large == sweep) coef = -coef;
    const double cx1 = coef * a * y1 / b, cy1 = -coef * b * x1 / a;
    const double cx = cs * cx1 - sn * cy1 + (p0.x + p1.x) / 2.0;
    const double cy = sn * cx1 + cs * cy1 + (p0.y + p1.y) / 2.0;
    const auto angle = [](double ux, double uy, double vx, double vy) {
        // The signed angle from u to v, from their cross and dot products, between -180° and 180°.
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / a, (y1 - cy1) / b);
    double dtheta = angle((x1 - cx1) / a, (y1 - cy1) / b, (-x1 - cx1) / a, (-y1 - cy1) / b);
    // The angle is brought to the direction sweep asks for by a full turn: 90° with sweep off
    // becomes -270°.
    if (!sweep && dtheta > 0) dtheta -= 2 * std::numbers::pi;
    if (sweep && dtheta < 0) dtheta += 2 * std::numbers::pi;

    // The small slack keeps a quarter turn that rounding left a hair over 90° from being cut in
    // two. A sweep of 270° gives three pieces.
    const int pieces =
        std::max(1, int(std::ceil(std::fabs(dtheta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = dtheta / pieces;
    // The handle length for a unit circle, about 0.5523 for a quarter turn. It takes the sign of
    // step, so the handles also fit arcs that run backwards.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    const auto on_ellipse = [&](double t, double ox, double oy) {
        // A point of the unit circle at angle t, plus an offset, mapped onto the ellipse.
        const double ux = std::cos(t) + ox, uy = std::sin(t) + oy;
        return Vec2{float(cx + cs * a * ux - sn * b * uy), float(cy + sn * a * ux + cs * b * uy)};
    };
    double t = theta1;
    for (int i = 0; i < pieces; ++i) {
        const double t2 = t + step;
        const Vec2 c1 = on_ellipse(t, -k * std::sin(t), k * std::cos(t));
        const Vec2 c2 = on_ellipse(t2, k * std::sin(t2), -k * std::cos(t2));
        // The last piece ends on p1 itself, so rounding can't open a gap before the next segment.
        const Vec2 end = i + 1 == pieces ? p1 : on_ellipse(t2, 0, 0);
        path.cubic_to(c1, c2, end);
        t = t2;
    }
}

}  // namespace

// Each command reads all its arguments before it touches the path, so a command cut short leaves
// no part of itself behind.
std::optional<VectorPath> parse_icon_path(std::string_view data) {
    VectorPath path;
    Scanner in(data);
    Vec2 cur{}, start{};
    // The last cubic or quadratic control point, for the reflection of S and T; only valid when
    // the previous segment was of the same kind.
    Vec2 ctrl{};
    char prev = 0;  // the previous segment's command, upper case
    char command = 0;
    bool closed = false;
    // A drawing command right after a close starts a new sub-path where the last one began.
    const auto open_if_closed = [&] {
        // The move waits until something is drawn, so a path that ends in a close gets no stray
        // move after it.
        if (closed) path.move_to(start);
        closed = false;
    };
    while (!in.at_end()) {
        // Without a letter the last command repeats with new numbers. A close takes none, so it
        // can't repeat, and numbers after it end the reading.
        if (const auto c = in.command()) {
            command = *c;
        } else if (command == 0 || command == 'Z' || command == 'z' || !in.at_number()) {
            break;  // numbers without a command, or stray text
        }
        const char up = char(std::toupper(static_cast<unsigned char>(command)));
        const bool rel = command != up;
        if (path.segments.empty() && up != 'M') break;  // path data begins with a move
        const auto num = [&] { return in.number(); };
        // Relative pairs are measured from cur, which changes only once the whole command is read,
        // so the points of one curve share the same origin.
        const auto pt = [&]() -> std::optional<Vec2> {
            const auto x = num();
            if (!x) return {};
            const auto y = num();
            if (!y) return {};
            return rel ? Vec2{cur.x + *x, cur.y + *y} : Vec2{*x, *y};
        };
        bool ok = true;
        switch (up) {
            case 'M': {
                const auto p = pt();
                // This break leaves only the switch; the check of ok after it ends the loop.
                if (!(ok = p.has_value())) break;
                path.move_to(*p);
                cur = start = *p;
                closed = false;
                // "M0 0 10 0" is therefore a move to (0, 0) and a line to (10, 0).
                command = rel ? 'l' : 'L';  // further pairs are lines
                break;
            }
            case 'L': {
                const auto p = pt();
                if (!(ok = p.has_value())) break;
                open_if_closed();
                path.line_to(*p);
                cur = *p;
                break;
            }
            case 'H':
            case 'V': {
                const auto v = num();
                if (!(ok = v.has_value())) break;
                open_if_closed();
                Vec2 p = cur;
                (up == 'H' ? p.x : p.y) = rel ? (up == 'H' ? cur.x : cur.y) + *v : *v;
                path.line_to(p);
                cur = p;
                break;
            }
            case 'C':
            case 'S': {
                // S mirrors the last control point through the current point: at (10, 0) with ctrl
                // (8, 4) it starts with (12, -4). After any other kind of segment it uses the
                // current point.
                Vec2 c1 = (prev == 'C' || prev == 'S') ? cur + (cur - ctrl) : cur;
                if (up == 'C') {
                    const auto p = pt();
                    if (!(ok = p.has_value())) break;
                    c1 = *p;
                }
                const auto c2 = pt();
                const auto end = c2 ? pt() : std::nullopt;
                if (!(ok = end.has_value())) break;
                open_if_closed();
                path.cubic_to(c1, *c2, *end);
                ctrl = *c2;
                cur = *end;
                break;
            }
            case 'Q':
            case 'T': {
                Vec2 q = (prev == 'Q' || prev == 'T') ? cur + (cur - ctrl) : cur;
                if (up == 'Q') {
                    const auto p = pt();
                    if (!(ok = p.has_value())) break;
                    q = *p;
                }
                const auto end = pt();
                if (!(ok = end.has_value())) break;
                open_if_closed();
                // The same curve as a cubic: control points 2/3 of the way to the quadratic's.
                path.cubic_to(cur + (q - cur) * (2.0f / 3.0f), *end + (q - *end) * (2.0f / 3.0f),
                              *end);
                // Keeps the quadratic's own point, not the cubic's, because a following T mirrors
                // that one. From (0, 0) by (3, 6) to (6, 0) the cubic gets (2, 4) and (4, 4),
                // while ctrl is (3, 6).
                ctrl = q;
                cur = *end;
                break;
            }
            case 'A': {
                // Each value is read only if the one before it was, so a failure anywhere leaves
                // end empty and one test is enough.
                const auto rx = num();
                const auto ry = rx ? num() : std::nullopt;
                const auto phi = ry ? num() : std::nullopt;
                const auto large = phi ? in.flag() : std::nullopt;
                const auto sweep = large ? in.flag() : std::nullopt;
                const auto end = sweep ? pt() : std::nullopt;
                if (!(ok = end.has_value())) break;
                open_if_closed();
                arc_to(path, cur, *rx, *ry, *phi, *large, *sweep, *end);
                cur = *end;
                break;
            }
            case 'Z':
                path.close();
                // Later relative commands count from the start of the closed sub-path.
                cur = start;
                closed = true;
                break;
            default:
                ok = false;
        }
        if (!ok) break;
        prev = up;
    }
    // Data that holds nothing but a move draws nothing and counts as no path.
    for (const PathSegment& s : path.segments) {
        if (s.verb != PathVerb::Move) return path;
    }
    return std::nullopt;
}

// Adds to cairo's current path without starting, filling or stroking one, which is left to the
// caller. Points pass through the transformation set on cr.
void trace_path(cairo_t* cr, const VectorPath& path) {
    for (const PathSegment& s : path.segments) {
        switch (s.verb) {
            case PathVerb::Move:
                cairo_move_to(cr, s.p[0].x, s.p[0].y);
                break;
            case PathVerb::Line:
                cairo_line_to(cr, s.p[0].x, s.p[0].y);
                break;
            case PathVerb::Cubic:
                cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y);
                break;
            case PathVerb::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

}  // namespace ivelorn
