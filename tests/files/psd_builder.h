// A small PSD/PSB byte builder for the reader's tests: files made field by field, so a test can
// bend exactly the field it is about.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ivelorn::test {

using Bytes = std::vector<uint8_t>;

struct Out {
    Bytes b;
    Out& be(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Out& u8(uint64_t v) { return be(v, 1); }
    Out& u16(uint64_t v) { return be(v, 2); }
    Out& u32(uint64_t v) { return be(v, 4); }
    Out& u64(uint64_t v) { return be(v, 8); }
    Out& len(uint64_t v, bool psb) { return be(v, psb ? 8 : 4); }
    Out& str(std::string_view s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Out& add(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

inline Bytes zlib_of(const Bytes& data) {
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    Bytes out(n);
    compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), 9);
    out.resize(n);
    return out;
}

// Channel data from its compression field on.
inline Bytes raw_channel(const Bytes& samples) {
    return Out{}.u16(0).add(samples).b;
}

// PackBits as literal runs of at most 128 bytes, row by row.
inline Bytes packbits_channel(const Bytes& samples, size_t row_bytes, bool psb = false) {
    std::vector<Bytes> rows;
    for (size_t at = 0; at < samples.size(); at += row_bytes) {
        Bytes packed;
        for (size_t i = at; i < at + row_bytes;) {
            const size_t n = std::min<size_t>(128, at + row_bytes - i);
            packed.push_back(static_cast<uint8_t>(n - 1));
            packed.insert(packed.end(), samples.begin() + std::ptrdiff_t(i),
                          samples.begin() + std::ptrdiff_t(i + n));
            i += n;
        }
        rows.push_back(packed);
    }
    Out o;
    o.u16(1);
    for (const Bytes& r : rows) o.be(r.size(), psb ? 4 : 2);
    for (const Bytes& r : rows) o.add(r);
    return o.b;
}

inline Bytes zip_channel(const Bytes& samples) {
    return Out{}.u16(2).add(zlib_of(samples)).b;
}

// ZIP with prediction: each row as differences (of bytes, or of big-endian 16-bit values).
inline Bytes zip_predicted_channel(const Bytes& samples, size_t row_bytes, int bytes_per_sample) {
    Bytes d = samples;
    for (size_t at = 0; at < d.size(); at += row_bytes) {
        if (bytes_per_sample == 2) {
            uint16_t prev = 0;
            for (size_t i = at; i + 1 < at + row_bytes; i += 2) {
                const uint16_t v = static_cast<uint16_t>(samples[i] << 8 | samples[i + 1]);
                const uint16_t delta = static_cast<uint16_t>(v - prev);
                prev = v;
                d[i] = static_cast<uint8_t>(delta >> 8);
                d[i + 1] = static_cast<uint8_t>(delta);
            }
        } else {
            for (size_t i = at + row_bytes - 1; i > at; --i) {
                d[i] = static_cast<uint8_t>(samples[i] - samples[i - 1]);
            }
        }
    }
    return Out{}.u16(3).add(zlib_of(d)).b;
}

// A tagged block, its data padded to an even length.
inline Bytes tagged_block(std::string_view key, const Bytes& data, bool long_length = false) {
    Out o;
    o.str("8BIM").str(key).len(data.size(), long_length).add(data);
    if (data.size() % 2) o.u8(0);
    return o.b;
}

inline Bytes luni_block(std::u16string_view name) {
    Out o;
    o.u32(name.size());
    for (char16_t c : name) o.u16(c);
    return tagged_block("luni", o.b);
}

struct TestChannel {
    int16_t id = 0;
    Bytes data;  // from the compression field on
};

struct TestLayer {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<TestChannel> channels;
    std::string key = "norm";
    uint8_t opacity = 255;
    uint8_t flags = 0;
    Bytes mask;  // the mask data, without its length
    std::string name = "Layer";
    Bytes blocks;  // tagged blocks of the record
};

// The layer count, the records and the channel data.
inline Bytes layer_info(const std::vector<TestLayer>& layers, bool psb = false,
                        int16_t count_sign = 1) {
    Out o;
    o.u16(static_cast<uint16_t>(count_sign * static_cast<int16_t>(layers.size())));
    for (const TestLayer& l : layers) {
        o.u32(uint32_t(l.top)).u32(uint32_t(l.left)).u32(uint32_t(l.bottom)).u32(uint32_t(l.right));
        o.u16(l.channels.size());
        for (const TestChannel& c : l.channels) o.u16(uint16_t(c.id)).len(c.data.size(), psb);
        o.str("8BIM").str(l.key).u8(l.opacity).u8(0).u8(l.flags).u8(0);
        Out extra;
        extra.u32(l.mask.size()).add(l.mask).u32(0);
        extra.u8(l.name.size()).str(l.name);
        while ((extra.b.size() - 8 - l.mask.size()) % 4) extra.u8(0);
        extra.add(l.blocks);
        o.u32(extra.b.size()).add(extra.b);
    }
    for (const TestLayer& l : layers) {
        for (const TestChannel& c : l.channels) o.add(c.data);
    }
    return o.b;
}

struct TestPsd {
    uint16_t version = 1;
    uint16_t channels = 3;
    uint32_t width = 4, height = 4;
    uint16_t depth = 8;
    uint16_t mode = 3;
    Bytes layer_info;               // empty: a layer info length of 0
    Bytes global_blocks;            // tagged blocks after the global layer mask
    bool no_layer_section = false;  // a layer and mask information length of 0
    Bytes merged;                   // from the compression field on; empty: raw, every sample 0x80
};

inline Bytes build_psd(const TestPsd& p) {
    const bool psb = p.version == 2;
    Out o;
    o.str("8BPS").u16(p.version).u32(0).u16(0).u16(p.channels).u32(p.height).u32(p.width);
    o.u16(p.depth).u16(p.mode).u32(0).u32(0);
    if (p.no_layer_section) {
        o.len(0, psb);
    } else {
        Out section;
        section.len(p.layer_info.size(), psb).add(p.layer_info).u32(0).add(p.global_blocks);
        o.len(section.b.size(), psb).add(section.b);
    }
    if (p.merged.empty()) {
        o.u16(0).add(Bytes(size_t(p.channels) * p.width * p.height * (p.depth / 8), 0x80));
    } else {
        o.add(p.merged);
    }
    return o.b;
}

// A header followed by nothing, with the fields a header test bends.
inline Bytes psd_header(uint16_t version, uint16_t channels, uint32_t height, uint32_t width,
                        uint16_t depth, uint16_t mode) {
    return Out{}
        .str("8BPS")
        .u16(version)
        .u32(0)
        .u16(0)
        .u16(channels)
        .u32(height)
        .u32(width)
        .u16(depth)
        .u16(mode)
        .b;
}

}  // namespace ivelorn::test
