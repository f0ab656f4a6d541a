// fill_mask works on one byte per canvas pixel and nothing else of canvas size: the bits below
// hold the match, the gap closing and the area found, and the same bytes become the returned
// mask. The picture it compares is read a tile at a time and never held whole.
#include "engine/fill.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/composite.h"
#include "engine/fill_blend.h"
#include "engine/image.h"
#include "engine/instruction_set.h"
#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

constexpr uint8_t MATCH = 1;  // within the tolerance of the seed
constexpr uint8_t ROW = 2;    // a wall lies within the gap along the row
constexpr uint8_t NEAR = 4;   // a wall lies within the gap (Chebyshev): closed off
constexpr uint8_t OPEN = 8;   // the fill may pass
constexpr uint8_t FILLED = 16;
// Up to this gap the regrowth sweeps the whole canvas once a step; beyond, it walks a queue.
constexpr uint32_t SWEEP_MAX_GAP = 16;

// Where the compared picture comes from: one layer's tiles, or the composite of `doc`.
struct Source {
    const TileMap<Tile>* layer = nullptr;
    const Document* doc = nullptr;  // without paper or selection
    size_t frame = 0;
};

// The premultiplied pixels of the canvas part of tile k: a pointer and its row stride in bytes;
// null for an absent layer tile (all transparent). `scratch` holds a composited tile.
const uint8_t* source_tile(const Source& src, TileKey k, PixelBytes& scratch, size_t& stride) {
    if (src.layer) {
        stride = 256 * 4;
        const Tile* t = tile_get(*src.layer, k);
        return t ? t->px.data() : nullptr;
    }
    scratch = composite_tile(*src.doc, k.tx, k.ty, nullptr, src.frame, false);
    stride = size_t(std::min<int64_t>(int64_t{src.doc->width} - int64_t{k.tx} * 256, 256)) * 4;
    return scratch.data();
}

uint32_t straight(const uint8_t* premultiplied) {
    const uint8_t a = premultiplied[3];
    return uint32_t{unpremultiply(premultiplied[0], a)} |
           uint32_t{unpremultiply(premultiplied[1], a)} << 8 |
           uint32_t{unpremultiply(premultiplied[2], a)} << 16 | uint32_t{a} << 24;
}

bool within(uint32_t p, uint32_t s, uint8_t tolerance) {
    for (int c = 0; c < 32; c += 8) {
        const int d = int((p >> c) & 255) - int((s >> c) & 255);
        if (std::abs(d) > tolerance) return false;
    }
    return true;
}

// Pictures hold few distinct pixels, mostly in runs: the answer for each premultiplied pixel is
// kept in a small table keyed by a hash of it, so un-premultiplying is rare.
class MatchCache {
  public:
    MatchCache(uint32_t seed, uint8_t tolerance) : seed_(seed), tolerance_(tolerance) {
        keys_.fill(0);
        bits_.fill(within(0, seed, tolerance) ? MATCH : 0);
    }
    uint8_t match(uint32_t premultiplied) {
        const size_t slot = (premultiplied * 0x9E3779B1u) >> (32 - SLOT_BITS);
        if (keys_[slot] != premultiplied) {
            uint8_t px[4];
            std::memcpy(px, &premultiplied, 4);
            keys_[slot] = premultiplied;
            bits_[slot] = within(straight(px), seed_, tolerance_) ? MATCH : 0;
        }
        return bits_[slot];
    }

  private:
    static constexpr int SLOT_BITS = 6;
    std::array<uint32_t, size_t{1} << SLOT_BITS> keys_;
    std::array<uint8_t, size_t{1} << SLOT_BITS> bits_;
    uint32_t seed_;
    uint8_t tolerance_;
};

// The two pixel values met last in a row and their answers.
struct Recent {
    uint32_t v0 = 0, v1 = 0;
    uint8_t b0 = 0, b1 = 0;
};

// Bytes with 0xFF where bit i of the index is set, 0 elsewhere.
constexpr std::array<uint64_t, 256> BYTE_MASKS = [] {
    std::array<uint64_t, 256> t{};
    for (size_t i = 0; i < 256; ++i) {
        for (int b = 0; b < 8; ++b) t[i] |= (i >> b & 1) ? uint64_t{0xFF} << (8 * b) : 0;
    }
    return t;
}();

#if defined(__x86_64__)
// Answers eight pixels at a time while each is one of the two recent values; returns how many
// pixels of the n were answered.
__attribute__((target("avx2"))) size_t match_recent_avx2(const uint8_t* px, uint8_t* out, size_t n,
                                                         const Recent& r) {
    const __m256i v0 = _mm256_set1_epi32(int32_t(r.v0)), v1 = _mm256_set1_epi32(int32_t(r.v1));
    const uint64_t b0 = r.b0 * 0x0101010101010101u, b1 = r.b1 * 0x0101010101010101u;
    size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + x * 4));
        const int m0 = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(p, v0)));
        const int m1 = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(p, v1)));
        if ((m0 | m1) != 0xFF) break;
        const uint64_t first = BYTE_MASKS[size_t(m0)];
        const uint64_t answers = (first & b0) | (~first & b1);
        std::memcpy(out + x, &answers, 8);
    }
    return x;
}
#else
size_t match_recent_avx2(const uint8_t*, uint8_t*, size_t, const Recent&) {
    return 0;
}
#endif

// Sets MATCH in `bits` for every canvas pixel within the tolerance of `seed` (straight RGBA).
// Pictures hold long stretches of two values (a line and the paper, a wall and a corridor):
// with AVX2 eight pixels equal to the two values met last are answered at once; the others go
// through the cache, eight at a time, so that a busy picture tries the fast way once per eight.
void mark_matches(const Source& src, uint32_t w, uint32_t h, uint32_t seed, uint8_t tolerance,
                  uint8_t* bits) {
    const std::vector<TileKey> keys = canvas_tile_keys(w, h);
    const uint8_t empty = within(0, seed, tolerance) ? MATCH : 0;
    const bool vector = instruction_set_in_use() >= InstructionSet::Avx2;
    parallel_for_each_index(keys.size(), [&](size_t i) {
        const TileKey k = keys[i];
        PixelBytes scratch;
        size_t stride = 0;
        const uint8_t* px = source_tile(src, k, scratch, stride);
        MatchCache cache(seed, tolerance);
        const size_t x0 = size_t(k.tx) * 256, y0 = size_t(k.ty) * 256;
        const size_t cw = std::min<size_t>(w - x0, 256), ch = std::min<size_t>(h - y0, 256);
        Recent recent{0, 0, empty, empty};
        for (size_t y = 0; y < ch; ++y) {
            uint8_t* out = bits + (y0 + y) * w + x0;
            if (!px) {
                std::memset(out, empty, cw);
                continue;
            }
            const uint8_t* row = px + y * stride;
            for (size_t x = 0; x < cw;) {
                if (vector) x += match_recent_avx2(row + x * 4, out + x, cw - x, recent);
                for (const size_t end = std::min(cw, x + 8); x < end; ++x) {
                    uint32_t p;
                    std::memcpy(&p, row + x * 4, 4);
                    if (p != recent.v0) {
                        const uint8_t bit = p == recent.v1 ? recent.b1 : cache.match(p);
                        recent = {p, recent.v0, bit, recent.b0};
                    }
                    out[x] = recent.b0;
                }
            }
        }
    });
}

// Marks NEAR on every pixel within Chebyshev distance `gap` of a pixel without MATCH: a row
// pass (ROW), then a column pass over the row marks, each two running distances.
void close_gaps(uint8_t* bits, uint32_t w, uint32_t h, uint32_t gap) {
    constexpr size_t BAND = 64;
    parallel_for_each_index((h + BAND - 1) / BAND, [&](size_t band) {
        std::vector<uint32_t> left(w);
        for (size_t y = band * BAND; y < std::min<size_t>(h, band * BAND + BAND); ++y) {
            uint8_t* row = bits + y * w;
            uint32_t run = gap + 1;
            for (size_t x = 0; x < w; ++x) {
                run = (row[x] & MATCH) ? std::min(run + 1, gap + 1) : 0;
                left[x] = run;
            }
            run = gap + 1;
            for (size_t x = w; x-- > 0;) {
                run = (row[x] & MATCH) ? std::min(run + 1, gap + 1) : 0;
                if (std::min(run, left[x]) <= gap) row[x] |= ROW;
            }
        }
    });
    // Columns in strips, each strip swept down and then up a row at a time.
    constexpr size_t STRIP = 256;
    parallel_for_each_index((w + STRIP - 1) / STRIP, [&](size_t strip) {
        const size_t x0 = strip * STRIP, x1 = std::min<size_t>(w, x0 + STRIP);
        std::vector<uint32_t> run(x1 - x0, gap + 1);
        for (size_t y = 0; y < h; ++y) {
            uint8_t* row = bits + y * w;
            for (size_t x = x0; x < x1; ++x) {
                uint32_t& r = run[x - x0];
                r = (row[x] & ROW) ? 0 : std::min(r + 1, gap + 1);
                if (r <= gap) row[x] |= NEAR;
            }
        }
        std::fill(run.begin(), run.end(), gap + 1);
        for (size_t y = h; y-- > 0;) {
            uint8_t* row = bits + y * w;
            for (size_t x = x0; x < x1; ++x) {
                uint32_t& r = run[x - x0];
                r = (row[x] & ROW) ? 0 : std::min(r + 1, gap + 1);
                if (r <= gap) row[x] |= NEAR;
            }
        }
    });
}

// The four-connected area of `open` pixels around the seed, marked FILLED: a span fill whose
// stack holds runs of a row still to look at, each with the direction it came from, so that
// the row it came from is only looked at again beyond the parent run's ends. Memory follows
// the number of runs, not of pixels.
void scanline_fill(uint8_t* bits, uint32_t w, uint32_t h, uint32_t sx, uint32_t sy, uint8_t open) {
    struct Run {
        int64_t x0, x1;  // inclusive
        int64_t y;
        int64_t dy;
    };
    uint8_t* row = nullptr;
    const auto inside = [&](int64_t x) {
        return x >= 0 && x < w && (row[x] & (open | FILLED)) == open;
    };
    std::vector<Run> stack{{sx, sx, sy, 1}, {sx, sx, int64_t{sy} - 1, -1}};
    while (!stack.empty()) {
        Run r = stack.back();
        stack.pop_back();
        if (r.y < 0 || r.y >= h) continue;
        row = bits + size_t(r.y) * w;
        int64_t x = r.x0;
        if (inside(x)) {
            while (inside(x - 1)) row[--x] |= FILLED;
            if (x < r.x0) stack.push_back({x, r.x0 - 1, r.y - r.dy, -r.dy});
        }
        int64_t x1 = r.x0;
        while (x1 <= r.x1) {
            while (inside(x1)) row[x1++] |= FILLED;
            if (x1 > x) stack.push_back({x, x1 - 1, r.y + r.dy, r.dy});
            if (x1 - 1 > r.x1) stack.push_back({r.x1 + 1, x1 - 1, r.y - r.dy, -r.dy});
            ++x1;
            while (x1 < r.x1 && !inside(x1)) ++x1;
            x = x1;
        }
    }
}

// b = f(b) for every byte, in parallel blocks.
template <class F>
void for_each_byte(std::span<uint8_t> bytes, F f) {
    constexpr size_t BLOCK = size_t{1} << 20;
    parallel_for_each_index((bytes.size() + BLOCK - 1) / BLOCK, [&](size_t i) {
        uint8_t* p = bytes.data() + i * BLOCK;
        const size_t n = std::min(BLOCK, bytes.size() - i * BLOCK);
        for (size_t k = 0; k < n; ++k) p[k] = f(p[k]);
    });
}

// Grows FILLED over MATCH pixels by up to `steps` four-connected steps, breadth first. Only
// filled pixels with an unfilled matching neighbour can spread, so only they start the walk: the
// same set as starting from every filled pixel, with a queue the size of the area's border.
// Entries are x | y << 16 (sides are at most 16384), so no division is needed to find a pixel.
void regrow_by_queue(uint8_t* bits, uint32_t w, uint32_t h, uint64_t steps) {
    const auto grows = [&](size_t i) { return (bits[i] & (MATCH | FILLED)) == MATCH; };
    std::vector<uint32_t> front;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const size_t i = size_t{y} * w + x;
            if (!(bits[i] & FILLED)) continue;
            if ((x > 0 && grows(i - 1)) || (x + 1 < w && grows(i + 1)) || (y > 0 && grows(i - w)) ||
                (y + 1 < h && grows(i + w))) {
                front.push_back(x | y << 16);
            }
        }
    }
    std::vector<uint32_t> next;
    for (uint64_t d = 0; d < steps && !front.empty(); ++d) {
        next.clear();
        for (const uint32_t at : front) {
            const uint32_t x = at & 0xFFFF, y = at >> 16;
            const auto visit = [&](uint32_t vx, uint32_t vy) {
                const size_t n = size_t{vy} * w + vx;
                if (!grows(n)) return;
                bits[n] |= FILLED;
                next.push_back(vx | vy << 16);
            };
            if (x > 0) visit(x - 1, y);
            if (x + 1 < w) visit(x + 1, y);
            if (y > 0) visit(x, y - 1);
            if (y + 1 < h) visit(x, y + 1);
        }
        front.swap(next);
    }
}

// The same growth for a small number of steps, as whole-canvas sweeps: each step marks (NEW) the
// matching unfilled pixels beside the last step's pixels (FRONT), then makes them the new front.
// No memory beyond the bits, and sequential reads instead of jumps between rows.
void regrow_by_sweeps(std::span<uint8_t> bits, uint32_t w, uint32_t h, uint64_t steps) {
    constexpr uint8_t FRONT = 32, NEW = 64;
    // Bands of rows, the even ones at once and then the odd ones: a band writes only its own
    // rows and reads the rows next to it, which no band running beside it writes.
    constexpr size_t BAND = 64;
    const size_t bands = (h + BAND - 1) / BAND;
    std::vector<uint8_t> reached(bands);
    uint8_t front = FILLED;  // the first step spreads from every filled pixel
    for (uint64_t d = 0; d < steps; ++d) {
        std::fill(reached.begin(), reached.end(), 0);
        for (size_t parity = 0; parity < 2; ++parity) {
            parallel_for_each_index((bands + 1 - parity) / 2, [&](size_t k) {
                const size_t band = 2 * k + parity;
                for (size_t y = band * BAND; y < std::min<size_t>(h, band * BAND + BAND); ++y) {
                    uint8_t* row = bits.data() + y * w;
                    const uint8_t* up = y > 0 ? row - w : nullptr;
                    const uint8_t* down = y + 1 < h ? row + w : nullptr;
                    for (size_t x = 0; x < w; ++x) {
                        if ((row[x] & (MATCH | FILLED)) != MATCH) continue;
                        uint8_t near = (up ? up[x] : 0) | (down ? down[x] : 0);
                        if (x > 0) near |= row[x - 1];
                        if (x + 1 < w) near |= row[x + 1];
                        if (near & front) {
                            row[x] |= NEW;
                            reached[band] = 1;
                        }
                    }
                }
            });
        }
        const bool any = std::find(reached.begin(), reached.end(), 1) != reached.end();
        if (!any) return;
        for_each_byte(bits, [](uint8_t b) {
            const uint8_t now = (b & NEW) ? (FRONT | FILLED) : 0;
            return uint8_t((b & ~(FRONT | NEW)) | now);
        });
        front = FRONT;
    }
}

// The area as bits, one byte per canvas pixel in `bits` (whatever it held): FILLED marks the
// area; the other bits are what finding it left. The seed must lie on the canvas.
void area_bits(const Document& doc, int32_t x, int32_t y, uint8_t tolerance, bool all_layers,
               uint32_t gap, std::span<uint8_t> bits) {
    const uint32_t w = doc.width, h = doc.height;

    Source src;
    Document flat;
    const auto reference = std::find_if(doc.layers.begin(), doc.layers.end(),
                                        [](const Layer& l) { return l.reference; });
    if (reference != doc.layers.end()) {
        src.layer = &reference->tiles;
    } else if (all_layers) {
        flat = document_clone(doc);
        flat.paper.reset();
        flat.selection.reset();
        src.doc = &flat;
        src.frame = frame_to_flatten(flat);
    } else {
        src.layer = &doc.layers[doc.active].tiles;
    }
    PixelBytes scratch;
    size_t stride = 0;
    const TileKey seed_key = tile_key_of(x, y);
    const uint8_t* px = source_tile(src, seed_key, scratch, stride);
    const uint32_t seed = px ? straight(px + size_t(y & 255) * stride + size_t(x & 255) * 4) : 0;
    mark_matches(src, w, h, seed, tolerance, bits.data());

    // A wider gap closes nothing more once it spans the canvas; the cap keeps gap + 1 and the
    // window 2 * gap + 1 far from wrapping around.
    gap = std::min(gap, std::max(w, h));
    uint8_t open = MATCH;
    const size_t seed_at = size_t(y) * w + size_t(x);
    if (gap > 0) {
        close_gaps(bits.data(), w, h, gap);
        // A seed within the gap of a wall fills as if nothing were closed.
        if (!(bits[seed_at] & NEAR)) {
            for_each_byte(bits, [](uint8_t b) { return uint8_t(b | ((~b & NEAR) << 1)); });
            open = OPEN;
        }
    }
    scanline_fill(bits.data(), w, h, uint32_t(x), uint32_t(y), open);
    if (gap > 0) {
        if (gap <= SWEEP_MAX_GAP) {
            regrow_by_sweeps(bits, w, h, uint64_t{gap} + 2);
        } else {
            regrow_by_queue(bits.data(), w, h, uint64_t{gap} + 2);
        }
    }
}

// Columns x0 .. x0 + out.size() - 1 of row y of the area grown by one pixel (a pixel is in when
// it or one of its four neighbours has FILLED), into out: 255 in, 0 out. Sixteen pixels at a time
// between the ends of the row.
void grown_row(std::span<const uint8_t> bits, uint32_t w, uint32_t h, uint32_t y, uint32_t x0,
               std::span<uint8_t> out) {
    using V = uint8_t __attribute__((vector_size(16)));
    const uint8_t* m = bits.data() + size_t{y} * w;
    const uint8_t* up = y > 0 ? m - w : m;
    const uint8_t* down = y + 1 < h ? m + w : m;
    auto one = [&](size_t x) {
        uint8_t v = m[x] | up[x] | down[x];
        if (x > 0) v |= m[x - 1];
        if (x + 1 < w) v |= m[x + 1];
        return uint8_t(v & FILLED ? 255 : 0);
    };
    auto load = [](const uint8_t* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    const size_t n = out.size();
    size_t i = 0;
    if (x0 == 0 && n > 0) out[i++] = one(0);
    for (; i + 16 <= n && x0 + i + 17 <= w; i += 16) {
        const size_t x = x0 + i;
        const V v = load(m + x - 1) | load(m + x) | load(m + x + 1) | load(up + x) | load(down + x);
        const V in = (v & FILLED) != 0;  // 0 or -1: 0 or 255 as bytes
        std::memcpy(&out[i], &in, sizeof in);
    }
    for (; i < n; ++i) out[i] = one(x0 + i);
}

}  // namespace

std::vector<uint8_t> fill_mask(const Document& doc, int32_t x, int32_t y, uint8_t tolerance,
                               bool all_layers, uint32_t gap) {
    std::vector<uint8_t> bits(size_t{doc.width} * doc.height, 0);
    if (x < 0 || y < 0 || uint32_t(x) >= doc.width || uint32_t(y) >= doc.height) return bits;
    area_bits(doc, x, y, tolerance, all_layers, gap, bits);
    for_each_byte(bits, [](uint8_t b) { return uint8_t((b >> 4) & 1); });
    return bits;
}

std::vector<TileKey> fill_region(Document& doc, int32_t x, int32_t y, uint32_t colour,
                                 uint8_t tolerance, bool all_layers, uint32_t gap) {
    const uint32_t w = doc.width, h = doc.height;
    if (x < 0 || y < 0 || uint32_t(x) >= w || uint32_t(y) >= h) return {};
    if (doc.layers[doc.active].locked) return {};
    if (doc.selection) {
        const MaskTile* t = tile_get(*doc.selection, tile_key_of(x, y));
        if (!t || t->v[tile_index(x, y)] == 0) return {};
    }
    // The area and its one-pixel rim, painted at full strength.
    // The bits need no zeroing (finding the area writes every byte first), and as a picture's
    // bytes they fault in huge pages on the threads that write them.
    PictureBytes bits(size_t{w} * h);
    area_bits(doc, x, y, tolerance, all_layers, gap, bits);
    FillBlend blend = fill_blend_new(doc, colour);
    fill_blend_canvas(blend, [&](int32_t row, int32_t x0, std::span<uint8_t> q) {
        grown_row(bits, w, h, uint32_t(row), uint32_t(x0), q);
    });
    return fill_blend_keys(blend);
}

}  // namespace ivelorn
