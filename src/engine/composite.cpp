// Compositing one tile of the picture:
//   1. Plan: walk the layers bottom-up once, deciding for each whether it is drawn (visibility,
//      flip-book frame, onion skins), its weight and tint, its pixels (the layer's tile found by
//      one lookup, or a private copy with the live stroke applied) and whether it is a clip base
//      that a drawn clipped layer above reads. Layers that cannot contribute are left out.
//      Consecutive plain Normal layers (unclipped, no tint, read by no clipped layer, a finite
//      weight times opacity above 0) are grouped into runs.
//   2. Rows: each row inside the canvas starts as the paper colour (or transparent) in an f32
//      accumulator of one row, and every planned layer is applied to it in order. A clip base
//      writes its weighted alpha for the row once; the clipped layers above read it. A run
//      applies all its layers to a few pixels at a time while they stay in registers.
//   3. The accumulator row is rounded to premultiplied bytes, once (by the last run itself when
//      the row ends with one).
// Working row by row keeps the accumulator (4 KiB) and the layer rows in the first-level cache.
// The per-pixel kernels have AVX2 and AVX-512 versions, chosen at run time, that compute the
// scalar formulas lane by lane in the same order (no fused multiply-add, no reciprocal
// estimates), so the bytes are the same whichever kernels run; the tests compare every set the
// processor runs against a plain statement of the rules.
#include "engine/composite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>

#include "engine/simd_lanes.h"
#endif

#include "engine/alpha_convert.h"
#include "engine/blend.h"
#include "engine/instruction_set.h"
#include "engine/numeric.h"
#include "engine/parallel.h"
#include "engine/stroke.h"
#include "engine/stroke_apply.h"

namespace ivelorn {
namespace {

// Onion-skin tints: frames before the current one red, frames after it green.
constexpr Rgb TINT_BEFORE{226, 64, 64};
constexpr Rgb TINT_AFTER{40, 160, 90};

// floor(t * a / 255) for each tint channel and alpha byte: [channel * 256 + a].
using TintTable = std::array<uint8_t, 3 * 256>;
constexpr TintTable make_tint_table(Rgb t) {
    TintTable out{};
    const uint32_t ch[3] = {t.r, t.g, t.b};
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t a = 0; a < 256; ++a) out[c * 256 + a] = static_cast<uint8_t>(ch[c] * a / 255);
    }
    return out;
}
constexpr TintTable TINT_BEFORE_TABLE = make_tint_table(TINT_BEFORE);
constexpr TintTable TINT_AFTER_TABLE = make_tint_table(TINT_AFTER);

struct FrameWeight {
    bool drawn = false;
    float weight = 0.0f;
    const TintTable* tint = nullptr;
};

// Whether layer `index` is drawn at `frame`, with which weight and tint.
FrameWeight frame_weight(const Document& doc, size_t index, size_t frame, bool onion) {
    if (!doc.layers[index].visible) return {};
    if (!doc.anim) return {true, 1.0f, nullptr};
    const Anim& anim = *doc.anim;
    if (index == frame || (anim.background && doc.layers.size() >= 2 && index == 0)) {
        return {true, 1.0f, nullptr};
    }
    if (!onion || anim.onion == 0) return {};
    const size_t d = index > frame ? index - frame : frame - index;
    if (d > anim.onion) return {};
    const float n = static_cast<float>(anim.onion);
    const float weight = (1.0f - static_cast<float>(d - 1) / n) * anim.onion_opacity;
    return {true, weight, index < frame ? &TINT_BEFORE_TABLE : &TINT_AFTER_TABLE};
}

struct LayerPlan {
    const uint8_t* px = nullptr;  // the tile's 256 x 256 pixels
    float weight = 1.0f;
    float opacity = 1.0f;
    float m = 0.0f;  // byte-to-working factor of an unclipped layer: weight * opacity / 255
    BlendMode blend = BlendMode::Normal;
    bool clipped = false;
    bool feeds_clip = false;  // a drawn clipped layer above reads this layer's alpha
    bool finite = true;       // weight, opacity (and a clipped layer's base's) are finite
    const TintTable* tint = nullptr;
};

// ---- Row kernels ----------------------------------------------------------------------------

// The generic per-pixel rule for one layer row: pixels with alpha byte 0, m <= 0 or S.A <= 0 are
// skipped; source-over for Normal or onto a transparent accumulator, else the separable blend.
// A clipped layer's m is the base alpha of the pixel times weight and opacity over 255.
template <BlendMode M, bool Clipped>
void layer_row(float* acc, const uint8_t* src, int n, const LayerPlan& p, const float* base) {
    for (int x = 0; x < n; ++x) {
        const uint8_t* b = src + 4 * x;
        if (b[3] == 0) continue;
        const float m = Clipped ? base[x] * p.weight * p.opacity / 255.0f : p.m;
        if (m <= 0.0f) continue;
        float s[4];
        for (int c = 0; c < 4; ++c) s[c] = static_cast<float>(b[c]) * m;
        if (s[3] <= 0.0f) continue;
        float* d = acc + 4 * x;
        if (M == BlendMode::Normal || d[3] <= 0.0f) {
            source_over(d, s);
        } else {
            blend_separable<M>(d, s);
        }
    }
}

// Source-over of an unclipped Normal layer row with a finite m > 0. For such m every pixel with
// alpha byte > 0 passes the generic rule's tests, so the rule reduces to d = s + (1 - s.a) * d
// where the alpha byte is not 0.
void normal_row(float* acc, const uint8_t* src, int n, float m) {
    for (int x = 0; x < n; ++x) {
        const uint8_t* b = src + 4 * x;
        if (b[3] == 0) continue;
        float s[4];
        for (int c = 0; c < 4; ++c) s[c] = static_cast<float>(b[c]) * m;
        source_over(acc + 4 * x, s);
    }
}

// The accumulator row as bytes: negative values give 0, values above 1 give 255, others
// v * 255 + 0.5 clamped to 0..255 and truncated; NaN gives 0. Clamping v * 255 + 0.5 to 0..255
// covers all of these at once, so the conversion only ever sees values in 0..255.
void row_to_bytes(const float* acc, uint8_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        float t = acc[i] * 255.0f + 0.5f;
        t = t >= 0.0f ? t : 0.0f;
        t = t <= 255.0f ? t : 255.0f;
        out[i] = static_cast<uint8_t>(sat_cast<int32_t>(t));
    }
}

#if defined(__x86_64__)
// ---- Vector kernels ---------------------------------------------------------------------------
// Each does, lane by lane, exactly the scalar operations of the portable kernel it stands for
// (only mul, add, sub, div, sqrt and exact integer <-> float conversions, selects in place of
// branches), so the bytes are the same on every machine.

using F32x8 = float __attribute__((vector_size(32)));
using I32x8 = int32_t __attribute__((vector_size(32)));

}  // namespace

template <>
struct BlendSqrt<F32x8> {
    __attribute__((target("avx2"))) static void into(F32x8& r, const F32x8& x) {
        r = _mm256_sqrt_ps(x);
    }
};

namespace {

// layer_row for two pixels per step: the eight lanes are R, G, B, A of two pixels, and every
// branch of the scalar rule is computed and selected per pixel. The colour lanes of the separable
// blend and the source-over are the scalar expressions; the alpha lane of both is
// s.a + (1 - s.a) * d.a, so the source-over lane serves for it. Processors with AVX-512 run it
// too: the blend formulas are templates shared with the scalar code, and GCC builds their
// selects on 512-bit vectors one lane at a time.
template <BlendMode M, bool Clipped>
__attribute__((target("avx2"))) void layer_row_pairs(float* acc, const uint8_t* src, int n,
                                                     const LayerPlan& p, const float* base) {
    const I32x8 alpha_lane = {0, 0, 0, -1, 0, 0, 0, -1};
    int x = 0;
    for (; x + 2 <= n; x += 2) {
        const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 4 * x));
        const F32x8 fb = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(raw));
        float m0 = p.m, m1 = p.m;
        if constexpr (Clipped) {
            m0 = base[x] * p.weight * p.opacity / 255.0f;
            m1 = base[x + 1] * p.weight * p.opacity / 255.0f;
        }
        const F32x8 m = {m0, m0, m0, m0, m1, m1, m1, m1};
        const F32x8 s = fb * m;
        const F32x8 fa = __builtin_shufflevector(fb, fb, 3, 3, 3, 3, 7, 7, 7, 7);
        const F32x8 sa = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7);
        const I32x8 skip = (fa == 0.0f) | (m <= 0.0f) | (sa <= 0.0f);
        F32x8 d;
        std::memcpy(&d, acc + 4 * x, sizeof d);
        const F32x8 over = s + (1.0f - sa) * d;
        F32x8 r = over;
        if constexpr (M != BlendMode::Normal) {
            const F32x8 da = __builtin_shufflevector(d, d, 3, 3, 3, 3, 7, 7, 7, 7);
            const F32x8 bd = d / da, bs = s / sa;
            F32x8 bl;
            blend_channel_into<M>(bl, bd, bs);
            const F32x8 sep = sa * da * bl + (1.0f - da) * s + (1.0f - sa) * d;
            r = ((da <= 0.0f) | alpha_lane) ? over : sep;
        }
        d = skip ? d : r;
        std::memcpy(acc + 4 * x, &d, sizeof d);
    }
    if (x < n) layer_row<M, Clipped>(acc + 4 * x, src + 4 * x, n - x, p, base + x);
}

#else
template <BlendMode M, bool Clipped>
void layer_row_pairs(float*, const uint8_t*, int, const LayerPlan&, const float*) {}
#endif

#if defined(__x86_64__)
// Layer rows are read from memory as the run goes: each layer's row two rows below is fetched
// ahead, one stream per layer (the processor's own prefetching falls behind with ten of them).
constexpr int PREFETCH_AHEAD = 2 * 256 * 4;

// The Normal runs and the bytes out with AVX2 and AVX-512, in namespaces avx2 and avx512.
#define KERNELS_FILE "engine/composite_kernels.inc"
#define KERNELS_WIDE_ONLY
#include "engine/per_instruction_set.inc"
#undef KERNELS_WIDE_ONLY
#undef KERNELS_FILE
#endif

// Unclipped Normal layers with finite m > 0 (`ms`), one after another, over a row of n pixels
// (`rows` the layers' rows), starting from the row `from` (which may be `acc`) and ending in
// `acc`, or as bytes in `bytes` when that is given (acc is then left as it was).
inline void normal_run(InstructionSet k, const float* from, float* acc, uint8_t* bytes,
                       const uint8_t* const* rows, const float* ms, size_t layers, int n) {
#if defined(__x86_64__)
    if (k == InstructionSet::Avx512)
        return avx512::normal_run(from, acc, bytes, rows, ms, layers, n);
    if (k == InstructionSet::Avx2) return avx2::normal_run(from, acc, bytes, rows, ms, layers, n);
#endif
    (void)k;
    if (from != acc) std::memcpy(acc, from, static_cast<size_t>(n) * 4 * sizeof(float));
    for (size_t l = 0; l < layers; ++l) normal_row(acc, rows[l], n, ms[l]);
    if (bytes) row_to_bytes(acc, bytes, 4 * n);
}

void row_to_bytes(InstructionSet k, const float* acc, uint8_t* out, int n) {
#if defined(__x86_64__)
    if (k == InstructionSet::Avx512) return avx512::row_to_bytes(acc, out, 4 * n);
    if (k == InstructionSet::Avx2) return avx2::row_to_bytes(acc, out, 4 * n);
#endif
    (void)k;
    row_to_bytes(acc, out, 4 * n);
}

// The weighted alpha of a clip base for one row: alpha / 255 * weight * opacity.
void base_alpha_row(float* base, const uint8_t* src, int n, float weight, float opacity) {
    for (int x = 0; x < n; ++x) base[x] = unit_from_byte(src[4 * x + 3]) * weight * opacity;
}

void tint_row(uint8_t* out, const uint8_t* src, int n, const TintTable& t) {
    for (int x = 0; x < n; ++x) {
        const uint8_t a = src[4 * x + 3];
        out[4 * x] = t[a];
        out[4 * x + 1] = t[256 + a];
        out[4 * x + 2] = t[512 + a];
        out[4 * x + 3] = a;
    }
}

// Any layer that is not part of a Normal run.
void apply_layer_row(InstructionSet k, float* acc, const uint8_t* src, int n, const LayerPlan& p,
                     const float* base) {
    if (!p.clipped) {
        if (!(p.m > 0.0f) && !std::isnan(p.m)) return;  // draws nothing (but may be a base)
        if (p.blend == BlendMode::Normal && std::isfinite(p.m)) {
            normal_run(k, acc, acc, nullptr, &src, &p.m, 1, n);
            return;
        }
    }
    with_blend_mode(p.blend, [&](auto mode) {
        constexpr BlendMode M = decltype(mode)::value;
        if (k != InstructionSet::Portable && p.finite) {
            if (p.clipped) return layer_row_pairs<M, true>(acc, src, n, p, base);
            return layer_row_pairs<M, false>(acc, src, n, p, base);
        }
        if (p.clipped) return layer_row<M, true>(acc, src, n, p, base);
        layer_row<M, false>(acc, src, n, p, base);
    });
}

// ---- One tile -------------------------------------------------------------------------------

// Composites the part of tile `key` inside the canvas into `out` (rows `stride` bytes apart),
// premultiplied, or straight when `straight` is set (each row made straight while it is still
// in the first-level cache).
void composite_into(const Document& doc, TileKey key, const Stroke* stroke, size_t frame,
                    bool onion, uint8_t* out, size_t stride, bool straight) {
    const int cw = static_cast<int>(std::min<int64_t>(int64_t{doc.width} - key.tx * 256LL, 256));
    const int ch = static_cast<int>(std::min<int64_t>(int64_t{doc.height} - key.ty * 256LL, 256));

    // 1. Plan.
    std::vector<LayerPlan> plans;
    plans.reserve(doc.layers.size());
    Shared<Tile> stroke_copy;
    bool base_drawn = false;   // the current clip base exists and was drawn
    ptrdiff_t base_plan = -1;  // its plan, when it also has pixels here
    for (size_t i = 0; i < doc.layers.size(); ++i) {
        const Layer& layer = doc.layers[i];
        const FrameWeight fw = frame_weight(doc, i, frame, onion);
        if (layer.clip) {
            // No base, a base not drawn, or a base without pixels here: k is 0 everywhere.
            if (!base_drawn || base_plan < 0 || !fw.drawn) continue;
        } else {
            base_drawn = fw.drawn;
            base_plan = -1;
            if (!fw.drawn) continue;
        }
        const Tile* tile = tile_get(layer.tiles, key);  // the one lookup of a layer
        if (stroke && i == doc.active && tile_get(stroke->coverage, key)) {
            // The live stroke is shown on a private copy; the layer itself is never changed.
            stroke_copy = tile ? Shared<Tile>::copy_of(*tile) : Shared<Tile>::zeroed();
            apply_stroke_tile(*stroke, key.tx, key.ty, stroke_copy.make_mut().px.data());
            tile = stroke_copy.get();
        }
        if (!tile) continue;
        LayerPlan p;
        p.px = tile->px.data();
        p.weight = fw.weight;
        p.opacity = layer.opacity;
        p.m = 1.0f * fw.weight * layer.opacity / 255.0f;
        p.blend = layer.blend;
        p.clipped = layer.clip;
        p.tint = fw.tint;
        p.finite = std::isfinite(fw.weight) && std::isfinite(layer.opacity);
        if (layer.clip) {
            LayerPlan& b = plans[static_cast<size_t>(base_plan)];
            b.feeds_clip = true;
            p.finite = p.finite && b.finite;
        } else {
            base_plan = static_cast<ptrdiff_t>(plans.size());
        }
        plans.push_back(p);
    }

    // Consecutive unclipped Normal layers with finite m > 0, no tint and no clipped layer
    // reading them form runs, applied together with the accumulator held in registers.
    struct Step {
        size_t first, count;
        bool run;
    };
    std::vector<Step> steps;
    auto simple = [](const LayerPlan& p) {
        return !p.clipped && p.blend == BlendMode::Normal && !p.tint && !p.feeds_clip &&
               p.m > 0.0f && std::isfinite(p.m);
    };
    for (size_t i = 0; i < plans.size();) {
        size_t j = i + 1;
        if (simple(plans[i])) {
            while (j < plans.size() && simple(plans[j])) ++j;
        }
        steps.push_back({i, j - i, simple(plans[i])});
        i = j;
    }
    std::vector<float> run_m(plans.size());
    for (size_t i = 0; i < plans.size(); ++i) run_m[i] = plans[i].m;
    std::vector<const uint8_t*> rows(plans.size());

    // 2. and 3. Rows.
    const InstructionSet k = instruction_set_in_use();
    alignas(64) float acc[256 * 4];
    alignas(64) float base[256];
    alignas(64) uint8_t tinted[256 * 4];
    alignas(64) float paper[256 * 4] = {};
    if (doc.paper) {
        const float pixel[4] = {unit_from_byte(doc.paper->r), unit_from_byte(doc.paper->g),
                                unit_from_byte(doc.paper->b), 1.0f};
        for (int x = 0; x < cw; ++x) std::memcpy(paper + 4 * x, pixel, sizeof pixel);
    }
    for (int y = 0; y < ch; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * stride;
        const size_t row_at = static_cast<size_t>(y) * 256 * 4;
        // A run that comes first starts from the paper row itself, and one that comes last
        // writes the row's bytes itself.
        bool started = false, finished = false;
        for (size_t s = 0; s < steps.size(); ++s) {
            const Step& step = steps[s];
            if (step.run) {
                for (size_t i = step.first; i < step.first + step.count; ++i) {
                    rows[i] = plans[i].px + row_at;
                }
                finished = s + 1 == steps.size();
                normal_run(k, started ? acc : paper, acc, finished ? row : nullptr,
                           &rows[step.first], &run_m[step.first], step.count, cw);
                started = true;
                continue;
            }
            if (!started) std::memcpy(acc, paper, static_cast<size_t>(cw) * 4 * sizeof(float));
            started = true;
            const LayerPlan& p = plans[step.first];
            const uint8_t* src = p.px + row_at;
            if (p.tint) {
                tint_row(tinted, src, cw, *p.tint);
                src = tinted;
            }
            if (p.feeds_clip) base_alpha_row(base, src, cw, p.weight, p.opacity);
            apply_layer_row(k, acc, src, cw, p, base);
        }
        if (!finished) row_to_bytes(k, started ? acc : paper, row, cw);
        if (straight) unpremultiply_pixels(row, static_cast<size_t>(cw));
    }
}

}  // namespace

size_t frame_to_flatten(const Document& doc) {
    size_t frame = doc.active;
    if (doc.anim && doc.anim->background && doc.layers.size() >= 2)
        frame = std::max<size_t>(frame, 1);
    return frame;
}

PixelBytes composite_tile(const Document& doc, int32_t tx, int32_t ty, const Stroke* stroke,
                          size_t frame, bool onion) {
    const TileKey key{tx, ty};
    if (!tile_in_canvas(doc, key)) return {};
    const size_t cw = std::min<size_t>(doc.width - static_cast<size_t>(tx) * 256, 256);
    const size_t ch = std::min<size_t>(doc.height - static_cast<size_t>(ty) * 256, 256);
    PixelBytes out(cw * ch * 4);
    composite_into(doc, key, stroke, frame, onion, out.data(), cw * 4, false);
    return out;
}

std::vector<PixelBytes> composite_tiles(const Document& doc, const std::vector<TileKey>& keys,
                                        const Stroke* stroke, size_t frame, bool onion) {
    return parallel_map_ordered(
        keys, [&](TileKey k) { return composite_tile(doc, k.tx, k.ty, stroke, frame, onion); });
}

RgbaImage flatten_document(const Document& doc, size_t frame) {
    RgbaImage image = RgbaImage::unset(doc.width, doc.height);
    const std::vector<TileKey> keys = canvas_tile_keys(doc.width, doc.height);
    const size_t stride = size_t{doc.width} * 4;
    // Each tile writes its own rectangle of the image, straight into place: no per-tile results
    // are held, and the bytes do not depend on the order in which the pool runs the tiles.
    parallel_for_each_index(keys.size(), [&](size_t i) {
        const TileKey k = keys[i];
        const uint32_t x0 = static_cast<uint32_t>(k.tx) * 256;
        const uint32_t y0 = static_cast<uint32_t>(k.ty) * 256;
        uint8_t* origin = image.pixel(x0, y0);
        composite_into(doc, k, nullptr, frame, false, origin, stride, true);
    });
    return image;
}

}  // namespace ivelorn
