// neuquant_learn, after Dekker's published algorithm (integer arithmetic throughout):
// 1. The network starts as a grey ramp, every neuron with the same frequency and no bias.
// 2. Learning walks the pixels with a prime step (so every region is seen), moving the winning
//    neuron (chosen with a bias against neurons that win too often) towards the pixel and its
//    neighbours by a radius that shrinks over 100 cycles, along with the learning rate.
// 3. The network is rounded to bytes and sorted by green for the nearest-colour search.
#include "files/neuquant.h"

#include <algorithm>
#include <cstdlib>

namespace ivelorn {
namespace {

constexpr int CYCLES = 100;
constexpr int NET_BIAS_SHIFT = 4;
constexpr int INT_BIAS_SHIFT = 16;
constexpr int INT_BIAS = 1 << INT_BIAS_SHIFT;
constexpr int GAMMA_SHIFT = 10;
constexpr int BETA_SHIFT = 10;
constexpr int BETA = INT_BIAS >> BETA_SHIFT;
constexpr int BETA_GAMMA = INT_BIAS << (GAMMA_SHIFT - BETA_SHIFT);
constexpr int RADIUS_BIAS_SHIFT = 6;
constexpr int RADIUS_BIAS = 1 << RADIUS_BIAS_SHIFT;
constexpr int RADIUS_DEC = 30;
constexpr int ALPHA_BIAS_SHIFT = 10;
constexpr int INIT_ALPHA = 1 << ALPHA_BIAS_SHIFT;
constexpr int RAD_BIAS_SHIFT = 8;
constexpr int RAD_BIAS = 1 << RAD_BIAS_SHIFT;
constexpr int ALPHA_RAD_BIAS = 1 << (ALPHA_BIAS_SHIFT + RAD_BIAS_SHIFT);
// Steps through the pixels; the first that does not divide the pixel count is taken.
constexpr std::array<size_t, 4> PRIMES = {499, 491, 487, 503};

struct Net {
    int size = 0;
    std::vector<std::array<int32_t, 3>> neuron;  // r, g, b << NET_BIAS_SHIFT
    std::vector<int32_t> bias, freq, radpower;
};

// The neuron nearest to c, and (returned) the one nearest after the frequency bias.
int contest(Net& n, const std::array<int32_t, 3>& c) {
    int32_t best_d = INT32_MAX, best_bias_d = INT32_MAX;
    int best = 0, best_bias = 0;
    for (int i = 0; i < n.size; ++i) {
        const auto& p = n.neuron[size_t(i)];
        const int32_t d = std::abs(p[0] - c[0]) + std::abs(p[1] - c[1]) + std::abs(p[2] - c[2]);
        if (d < best_d) best_d = d, best = i;
        const int32_t bd = d - (n.bias[size_t(i)] >> (INT_BIAS_SHIFT - NET_BIAS_SHIFT));
        if (bd < best_bias_d) best_bias_d = bd, best_bias = i;
        const int32_t beta_freq = n.freq[size_t(i)] >> BETA_SHIFT;
        n.freq[size_t(i)] -= beta_freq;
        n.bias[size_t(i)] += beta_freq << GAMMA_SHIFT;
    }
    n.freq[size_t(best)] += BETA;
    n.bias[size_t(best)] -= BETA_GAMMA;
    return best_bias;
}

void move_towards(std::array<int32_t, 3>& p, const std::array<int32_t, 3>& c, int64_t rate,
                  int64_t scale) {
    for (int k = 0; k < 3; ++k)
        p[size_t(k)] -= int32_t(rate * (p[size_t(k)] - c[size_t(k)]) / scale);
}

void alter_neighbours(Net& n, int rad, int i, const std::array<int32_t, 3>& c) {
    const int lo = std::max(i - rad, -1), hi = std::min(i + rad, n.size);
    int j = i + 1, k = i - 1, m = 1;
    while (j < hi || k > lo) {
        const int32_t a = n.radpower[size_t(m++)];
        if (j < hi) move_towards(n.neuron[size_t(j++)], c, a, ALPHA_RAD_BIAS);
        if (k > lo) move_towards(n.neuron[size_t(k--)], c, a, ALPHA_RAD_BIAS);
    }
}

void set_radpower(Net& n, int rad, int32_t alpha) {
    for (int i = 0; i < rad; ++i) {
        n.radpower[size_t(i)] = alpha * (((rad * rad - i * i) * RAD_BIAS) / (rad * rad));
    }
}

void learn(Net& n, const uint8_t* rgba, size_t count, int sample) {
    const int alpha_dec = 30 + (sample - 1) / 3;
    const size_t samples = count / size_t(sample);
    const size_t delta = std::max<size_t>(samples / CYCLES, 1);
    int32_t alpha = INIT_ALPHA;
    int32_t radius = (n.size >> 3) * RADIUS_BIAS;
    int rad = radius >> RADIUS_BIAS_SHIFT;
    if (rad <= 1) rad = 0;
    set_radpower(n, rad, alpha);
    size_t step = PRIMES[3];
    for (size_t p : PRIMES) {
        if (count % p != 0) {
            step = p;
            break;
        }
    }
    size_t pix = 0;
    for (size_t i = 0; i < samples;) {
        const uint8_t* px = rgba + pix * 4;
        if (px[3] != 0) {
            const std::array<int32_t, 3> c = {px[0] << NET_BIAS_SHIFT, px[1] << NET_BIAS_SHIFT,
                                              px[2] << NET_BIAS_SHIFT};
            const int j = contest(n, c);
            move_towards(n.neuron[size_t(j)], c, alpha, INIT_ALPHA);
            if (rad) alter_neighbours(n, rad, j, c);
        }
        pix = (pix + step) % count;
        ++i;
        if (i % delta == 0) {
            alpha -= alpha / alpha_dec;
            radius -= radius / RADIUS_DEC;
            rad = radius >> RADIUS_BIAS_SHIFT;
            if (rad <= 1) rad = 0;
            set_radpower(n, rad, alpha);
        }
    }
}

}  // namespace

NeuQuant neuquant_learn(const uint8_t* rgba, size_t pixel_count, int colours, int sample) {
    colours = std::clamp(colours, 2, 256);
    // Small pictures are too small to skip pixels in.
    sample = pixel_count < PRIMES[3] ? 1 : std::clamp(sample, 1, 30);
    Net n;
    n.size = colours;
    n.neuron.resize(size_t(colours));
    n.bias.assign(size_t(colours), 0);
    n.freq.assign(size_t(colours), INT_BIAS / colours);
    n.radpower.assign(size_t(colours >> 3) + 1, 0);
    for (int i = 0; i < colours; ++i) {
        const int32_t v = (i << (NET_BIAS_SHIFT + 8)) / colours;
        n.neuron[size_t(i)] = {v, v, v};
    }
    if (pixel_count > 0) learn(n, rgba, pixel_count, sample);

    NeuQuant nq;
    nq.palette.resize(size_t(colours));
    for (int i = 0; i < colours; ++i) {
        std::array<int32_t, 4> e{};
        for (int k = 0; k < 3; ++k) {
            const int32_t v =
                (n.neuron[size_t(i)][size_t(k)] + (1 << (NET_BIAS_SHIFT - 1))) >> NET_BIAS_SHIFT;
            e[size_t(k)] = std::clamp(v, 0, 255);
        }
        e[3] = i;
        nq.palette[size_t(i)] = Rgb{uint8_t(e[0]), uint8_t(e[1]), uint8_t(e[2])};
        nq.by_green.push_back(e);
    }
    std::stable_sort(nq.by_green.begin(), nq.by_green.end(),
                     [](const auto& a, const auto& b) { return a[1] < b[1]; });
    // green_start[g]: the first entry whose green is at least g (the search starts there).
    size_t at = 0;
    for (int g = 0; g < 256; ++g) {
        while (at < nq.by_green.size() && nq.by_green[at][1] < g) ++at;
        nq.green_start[size_t(g)] = int32_t(std::min(at, nq.by_green.size() - 1));
    }
    return nq;
}

uint8_t neuquant_index(const NeuQuant& nq, uint8_t r, uint8_t g, uint8_t b) {
    // Walk outwards from the entries of equal green; a side stops once its green distance alone
    // is no better than the best found.
    const int n = int(nq.by_green.size());
    int32_t best_d = INT32_MAX;
    int32_t best = 0;
    int up = nq.green_start[g], down = up - 1;
    auto consider = [&](const std::array<int32_t, 4>& p) {
        const int32_t d = std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b);
        if (d < best_d) best_d = d, best = p[3];
    };
    while (up < n || down >= 0) {
        if (up < n) {
            if (nq.by_green[size_t(up)][1] - g >= best_d) {
                up = n;
            } else {
                consider(nq.by_green[size_t(up++)]);
            }
        }
        if (down >= 0) {
            if (g - nq.by_green[size_t(down)][1] >= best_d) {
                down = -1;
            } else {
                consider(nq.by_green[size_t(down--)]);
            }
        }
    }
    return uint8_t(best);
}

}  // namespace ivelorn
