// encode_psd:
// 1. Check the document (size, layer count, layer bounds) before a byte is written.
// 2. Header, the empty colour mode data and image resources.
// 3. The layer section: its two lengths and every layer record go out first, with the lengths
//    that depend on pixels written as 0 and remembered.
// 4. Layer by layer: make its picture (image_of), write its four channels and patch their lengths
//    into its record, composite it into the merged canvas, let it go.
// 5. Pad the layer info to a multiple of 4 and patch the section lengths.
// 6. The merged image: PackBits rows of the four planes, their byte counts patched in front.
// The bytes are those of building the whole file in memory; only one layer picture, one block of
// packed rows and the merged canvas are held at a time. Rows are packed on the shared pool.
#include "files/psd_write.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "engine/blend.h"
#include "engine/numeric.h"
#include "engine/parallel.h"
#include "files/durable_write.h"
#include "files/psd.h"

namespace ivelorn {
namespace {

constexpr uint64_t FOUR_GB = uint64_t{1} << 32;
constexpr size_t NAME_BYTES = 255;
constexpr uint16_t RAW = 0, PACKBITS = 1;
// Channel ids in list order and the byte of an RGBA pixel each takes.
constexpr int16_t CHANNEL_IDS[4] = {-1, 0, 1, 2};
constexpr size_t CHANNEL_BYTE[4] = {3, 0, 1, 2};

Error section_too_large() {
    return Error{"PSD section larger than 4 GB", {}};
}

// UTF-8 to code points; every invalid sequence becomes U+FFFD.
std::u32string code_points(std::string_view s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<uint8_t>(s[i]);
        const int len = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + size_t(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto cb = static_cast<uint8_t>(s[i + size_t(k)]);
            ok = (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid too.
        static constexpr char32_t MIN_OF_LEN[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (c < MIN_OF_LEN[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += size_t(len);
    }
    return out;
}

struct LayerName {
    std::string bytes;  // at most 255, printable ASCII or "?"
    std::vector<uint16_t> utf16;
};

LayerName layer_name(std::string_view name) {
    LayerName n;
    for (char32_t c : code_points(name)) {
        if (n.bytes.size() < NAME_BYTES) n.bytes.push_back(c >= 0x20 && c <= 0x7E ? char(c) : '?');
        if (c >= 0x10000) {
            n.utf16.push_back(uint16_t(0xD800 + ((c - 0x10000) >> 10)));
            n.utf16.push_back(uint16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            n.utf16.push_back(uint16_t(c));
        }
    }
    return n;
}

uint8_t opacity_byte(float opacity) {
    const float o = std::clamp(opacity, 0.0f, 1.0f);
    return uint8_t(std::clamp(sat_cast<int32_t>(std::round(o * 255.0f)), 0, 255));
}

uint8_t round_byte(float v) {
    return uint8_t(std::clamp(sat_cast<int32_t>(std::round(v)), 0, 255));
}

Status check(const PsdWriteDocument& doc) {
    if (doc.width == 0 || doc.height == 0) return Error{"cannot save an empty canvas as PSD", {}};
    if (doc.width > PSD_MAX_SIDE || doc.height > PSD_MAX_SIDE) {
        const auto m = std::to_string(PSD_MAX_SIDE);
        return Error{"PSD files are limited to " + m + "×" + m + " px (document is " +
                         std::to_string(doc.width) + "×" + std::to_string(doc.height) + ")",
                     {}};
    }
    if (doc.layers.size() > PSD_MAX_LAYERS) {
        return Error{"too many layers for PSD (" + std::to_string(doc.layers.size()) + ")", {}};
    }
    for (const PsdWriteLayer& l : doc.layers) {
        const int64_t bottom = int64_t{l.y} + l.height, right = int64_t{l.x} + l.width;
        if (bottom > std::numeric_limits<int32_t>::max() ||
            right > std::numeric_limits<int32_t>::max()) {
            return Error{"layer bounds overflow", {}};
        }
    }
    return {};
}

// The record with its four channel lengths as 0; `lengths_at` gets where they are.
Status put_record(const PsdWriteLayer& l, ByteSink& out, uint64_t lengths_at[4]) {
    const LayerName name = layer_name(l.name);
    const size_t name_padded = (1 + name.bytes.size() + 3) / 4 * 4;
    const uint64_t luni_len = 4 + 2 * uint64_t{name.utf16.size()};
    // The two empty lengths, the padded name, and "8BIM" "luni" with its length and count.
    const uint64_t extra = 4 + 4 + name_padded + 16 + 2 * uint64_t{name.utf16.size()};
    if (extra >= FOUR_GB || luni_len >= FOUR_GB) return section_too_large();
    out.put_u32(uint32_t(l.y));
    out.put_u32(uint32_t(l.x));
    out.put_u32(uint32_t(int64_t{l.y} + l.height));
    out.put_u32(uint32_t(int64_t{l.x} + l.width));
    out.put_u16(4);
    for (int c = 0; c < 4; ++c) {
        out.put_u16(uint16_t(CHANNEL_IDS[c]));
        lengths_at[c] = out.offset();
        out.put_u32(0);
    }
    out.put("8BIM", 4);
    out.put(psd_blend_key(l.blend).data(), 4);
    out.put_u8(opacity_byte(l.opacity));
    out.put_u8(0);
    out.put_u8(l.visible ? 0 : 2);
    out.put_u8(0);
    out.put_u32(uint32_t(extra));
    out.put_u32(0);
    out.put_u32(0);
    out.put_u8(uint8_t(name.bytes.size()));
    out.put(name.bytes.data(), name.bytes.size());
    for (size_t i = 1 + name.bytes.size(); i < name_padded; ++i) out.put_u8(0);
    out.put("8BIMluni", 8);
    out.put_u32(uint32_t(luni_len));
    out.put_u32(uint32_t(name.utf16.size()));
    for (uint16_t u : name.utf16) out.put_u16(u);
    return {};
}

// One plane row of an RGBA picture.
void plane_row(const RgbaImage& img, size_t byte, size_t first, size_t count, uint8_t* row) {
    const uint8_t* p = img.pixels.data() + first * 4 + byte;
    for (size_t i = 0; i < count; ++i) row[i] = p[i * 4];
}

// The PackBits rows of one plane (byte `byte` of every pixel, rows of row_len pixels), packed on
// the pool a block of rows at a time and handed to `emit(row index, packed bytes)` in row order.
constexpr size_t PACK_BLOCK = 256;

template <class Emit>
void pack_plane_rows(const RgbaImage& img, size_t byte, size_t rows, size_t row_len, Emit&& emit) {
    std::vector<std::vector<uint8_t>> packed(std::min(rows, PACK_BLOCK));
    for (size_t start = 0; start < rows; start += PACK_BLOCK) {
        const size_t count = std::min(PACK_BLOCK, rows - start);
        parallel_for_each_index(count, [&](size_t k) {
            thread_local std::vector<uint8_t> row;
            row.resize(row_len);
            plane_row(img, byte, (start + k) * row_len, row_len, row.data());
            packed[k].clear();
            packbits_encode_row(row, packed[k]);
        });
        for (size_t k = 0; k < count; ++k) emit(start + k, packed[k]);
    }
}

void put_counted_rows(const RgbaImage& img, std::span<const size_t> bytes, size_t rows,
                      size_t row_len, ByteSink& out) {
    const uint64_t counts_at = out.offset();
    std::vector<uint8_t> counts(bytes.size() * rows * 2, 0);
    out.put(counts.data(), counts.size());
    for (size_t c = 0; c < bytes.size(); ++c) {
        pack_plane_rows(img, bytes[c], rows, row_len,
                        [&](size_t r, const std::vector<uint8_t>& packed) {
                            const size_t k = (c * rows + r) * 2;
                            counts[k] = uint8_t(packed.size() >> 8);
                            counts[k + 1] = uint8_t(packed.size());
                            out.put(packed.data(), packed.size());
                        });
    }
    out.patch(counts_at, counts.data(), counts.size());
}

// Writes one channel; its length (counting the compression bytes) is returned.
Result<uint64_t> put_channel(const RgbaImage& img, size_t byte, ByteSink& out) {
    const size_t n = size_t{img.width} * img.height;
    const size_t row_len = std::max<size_t>(img.width, 1);
    const size_t rows = n / row_len;
    // A packed row never exceeds its length plus one header per 128 bytes, so only very wide
    // pictures need looking at before choosing between packed and raw.
    bool raw = false;
    if (row_len + (row_len + 127) / 128 > 0xFFFF) {
        pack_plane_rows(img, byte, rows, row_len, [&](size_t, const std::vector<uint8_t>& packed) {
            raw = raw || packed.size() > 0xFFFF;
        });
    }
    const uint64_t start = out.offset();
    if (raw) {
        out.put_u16(RAW);
        std::vector<uint8_t> row(row_len);
        for (size_t r = 0; r < rows; ++r) {
            plane_row(img, byte, r * row_len, row_len, row.data());
            out.put(row.data(), row_len);
        }
    } else {
        out.put_u16(PACKBITS);
        const size_t bytes[1] = {byte};
        put_counted_rows(img, bytes, rows, row_len, out);
    }
    const uint64_t len = out.offset() - start;
    if (len >= FOUR_GB) return section_too_large();
    return len;
}

// Red, green, blue, then transparency: every count first, then every row.
void put_merged(const RgbaImage& canvas, ByteSink& out) {
    out.put_u16(PACKBITS);
    const size_t bytes[4] = {0, 1, 2, 3};
    put_counted_rows(canvas, bytes, canvas.height, canvas.width, out);
}

template <class F>
void composite_rows(RgbaImage& canvas, const RgbaImage& image, int32_t x, int32_t y, F&& pixel) {
    const int64_t x0 = std::max<int64_t>(x, 0),
                  x1 = std::min<int64_t>(int64_t{x} + image.width, canvas.width);
    const int64_t y0 = std::max<int64_t>(y, 0),
                  y1 = std::min<int64_t>(int64_t{y} + image.height, canvas.height);
    if (x0 >= x1 || y0 >= y1) return;
    parallel_for_each_index(size_t(y1 - y0), [&](size_t r) {
        const int64_t cy = y0 + int64_t(r);
        for (int64_t cx = x0; cx < x1; ++cx) {
            pixel(canvas.pixel(uint32_t(cx), uint32_t(cy)),
                  image.pixel(uint32_t(cx - x), uint32_t(cy - y)));
        }
    });
}

}  // namespace

void packbits_encode_row(std::span<const uint8_t> b, std::vector<uint8_t>& out) {
    const size_t n = b.size();
    size_t i = 0;
    while (i < n) {
        if (i + 1 == n) {
            out.push_back(0);
            out.push_back(b[i]);
            return;
        }
        size_t run = 1;
        while (i + run < n && run < 128 && b[i + run] == b[i]) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(int8_t(1 - int(run))));
            out.push_back(b[i]);
            i += run;
            continue;
        }
        size_t len = 1;
        while (i + len < n && len < 128) {
            const size_t k = i + len;
            if (k + 2 < n && b[k] == b[k + 1] && b[k] == b[k + 2]) break;
            ++len;
        }
        out.push_back(uint8_t(len - 1));
        out.insert(out.end(), b.begin() + std::ptrdiff_t(i), b.begin() + std::ptrdiff_t(i + len));
        i += len;
    }
}

void composite_normal(RgbaImage& canvas, const RgbaImage& image, int32_t x, int32_t y,
                      float opacity) {
    composite_rows(canvas, image, x, y, [opacity](uint8_t* d, const uint8_t* s) {
        const float as = float(s[3]) / 255.0f * opacity;
        if (as <= 0.0f) return;
        // An opaque source gives a_o = 1 and its own colour: the formula's exact result.
        if (as == 1.0f) {
            std::memcpy(d, s, 4);
            return;
        }
        const float ad = float(d[3]) / 255.0f;
        const float ao = (1.0f - as) * ad + as;
        if (ao <= 0.0f) return;
        for (int c = 0; c < 3; ++c) {
            d[c] = round_byte((float(s[c]) * as + float(d[c]) * ad * (1.0f - as)) / ao);
        }
        d[3] = round_byte(ao * 255.0f);
    });
}

void composite_blend(RgbaImage& canvas, const RgbaImage& image, int32_t x, int32_t y, float opacity,
                     BlendMode mode) {
    composite_rows(canvas, image, x, y, [opacity, mode](uint8_t* d, const uint8_t* s) {
        const float as = float(s[3]) / 255.0f * opacity;
        if (as <= 0.0f) return;
        const float ad = float(d[3]) / 255.0f;
        const float ao = (1.0f - as) * ad + as;
        if (ao <= 0.0f) return;
        for (int c = 0; c < 3; ++c) {
            const float bl = blend_channel(mode, float(d[c]) / 255.0f, float(s[c]) / 255.0f);
            d[c] = round_byte((as * ((1.0f - ad) * float(s[c]) + ad * 255.0f * bl) +
                               (1.0f - as) * ad * float(d[c])) /
                              ao);
        }
        d[3] = round_byte(ao * 255.0f);
    });
}

Status encode_psd(const PsdWriteDocument& doc, ByteSink& out) {
    if (Status s = check(doc); !s) return s;
    out.put("8BPS", 4);
    out.put_u16(1);
    out.put("\0\0\0\0\0\0", 6);
    out.put_u16(4);
    out.put_u32(doc.height);
    out.put_u32(doc.width);
    out.put_u16(8);
    out.put_u16(3);
    out.put_u32(0);
    out.put_u32(0);
    RgbaImage merged;
    try {
        merged = RgbaImage::blank(doc.width, doc.height);
    } catch (const std::bad_alloc&) {
        return Error{"out of memory", {}};
    }
    if (doc.layers.empty()) {
        out.put_u32(8);
        out.put_u32(0);
        out.put_u32(0);
    } else {
        const uint64_t section_at = out.offset();
        out.put_u32(0);
        out.put_u32(0);
        const uint64_t info_start = out.offset();
        out.put_u16(uint16_t(-int16_t(doc.layers.size())));
        std::vector<std::array<uint64_t, 4>> lengths_at(doc.layers.size());
        for (size_t i = 0; i < doc.layers.size(); ++i) {
            if (Status s = put_record(doc.layers[i], out, lengths_at[i].data()); !s) return s;
        }
        RgbaImage img;
        for (size_t i = 0; i < doc.layers.size(); ++i) {
            const PsdWriteLayer& l = doc.layers[i];
            doc.image_of(i, img);
            if (img.width != l.width || img.height != l.height ||
                img.pixels.size() != size_t{l.width} * l.height * 4) {
                return Error{"layer picture does not match its record", {}};
            }
            for (int c = 0; c < 4; ++c) {
                auto len = put_channel(img, CHANNEL_BYTE[c], out);
                if (!len) return len.error();
                out.patch_u32(lengths_at[i][size_t(c)], uint32_t(*len));
            }
            const float o = std::clamp(l.opacity, 0.0f, 1.0f);
            if (!l.visible || !(o > 0.0f)) continue;
            if (l.blend == BlendMode::Normal) {
                composite_normal(merged, img, l.x, l.y, o);
            } else {
                composite_blend(merged, img, l.x, l.y, o, l.blend);
            }
            if (!out.status.ok()) return out.status;
        }
        while ((out.offset() - info_start) % 4 != 0) out.put_u8(0);
        const uint64_t info_len = out.offset() - info_start;
        if (info_len + 8 >= FOUR_GB) return section_too_large();
        out.patch_u32(section_at, uint32_t(info_len + 8));
        out.patch_u32(section_at + 4, uint32_t(info_len));
        out.put_u32(0);
    }
    put_merged(merged, out);
    return out.finish();
}

Result<std::vector<uint8_t>> build_psd(const PsdWriteDocument& doc) {
    ByteSink out = ByteSink::to_memory();
    if (Status s = encode_psd(doc, out); !s) return s.error();
    return std::move(out.buffer);
}

Status write_psd(const PsdWriteDocument& doc, const std::filesystem::path& path) {
    if (Status s = check(doc); !s) return s;
    return write_durably(path, [&](int fd) -> Status {
        ByteSink out = ByteSink::to_file(fd);
        const Status s = encode_psd(doc, out);
        if (!out.status.ok()) return write_failure(path, out.status.error());
        return s;
    });
}

}  // namespace ivelorn
