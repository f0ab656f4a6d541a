/*
 * Turns the bytes of a PSD or PSB file into a list of RGBA layers in file order. read_psd walks
 * the sections through a PsdReader cursor; if the layer section yields no image it tries the
 * tagged blocks behind it, and last the merged picture as a single Background layer. Layers take
 * two passes, all records first and then the channel data, because the file stores them that way,
 * so the cursor has to end each step exactly where the next begins. PsdBudget is shared by the
 * layers and shrinks as tiles and images are set aside.
 */
#include "files/psd_read.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

#include "engine/document.h"
#include "files/file_read.h"
#include "files/lossy_text.h"
#include "os/logging.h"

namespace ivelorn {

namespace {

constexpr const char* LOG_TARGET = "tesmun_core::psd_import";

constexpr uint32_t PSD_SIDE_LIMIT = 30000;
constexpr uint32_t PSB_SIDE_LIMIT = 300000;
constexpr uint64_t LAYER_SIDE_LIMIT = 300000;  // layers and masks, PSD and PSB alike
constexpr uint16_t MAX_CHANNELS = 56;

// The tagged blocks whose length takes 8 bytes in a PSB file.
constexpr std::array<std::string_view, 13> PSB_LONG_KEYS = {
    "LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
    "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD",
};

// Indexed by the numeric value of a ZipStatus in zip_channel_error, so the order here has to
// follow that enum.
constexpr std::array<std::string_view, 5> ZIP_STATUS_WORDS = {
    "Failed", "Adler32Mismatch", "FailedCannotMakeProgress", "HasMoreOutput", "BadParam",
};

spdlog::logger& psd_log() {
    return os::log_target(LOG_TARGET);
}

Error image_too_large() {
    return Error{"PSD image too large", {}};
}

// Lengths from the file are added with this: a wrapped sum would look small and pass a limit
// check, while one stuck at the maximum fails it.
uint64_t add_saturating(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

// a + b, capped at `cap`.
size_t advance_capped(size_t a, uint64_t b, size_t cap) {
    return static_cast<size_t>(std::min<uint64_t>(add_saturating(a, b), cap));
}

// The test of pos against end comes first because end - pos is unsigned and would wrap.
// next_tagged_block probes offsets that can lie past the end and relies on getting false for them.
bool is_signature(std::span<const uint8_t> bytes, size_t pos, size_t end) {
    if (pos > end || end - pos < 4 || end > bytes.size()) return false;
    const std::string_view s(reinterpret_cast<const char*>(bytes.data() + pos), 4);
    return s == "8BIM" || s == "8B64";
}

// ---- decoding ----

Result<std::vector<uint8_t>> decode_raw(PsdReader& r, uint64_t total) {
    if (!r.has(total)) return psd_truncated();
    const uint8_t* from = r.bytes.data() + r.pos;
    r.pos += static_cast<size_t>(total);
    return std::vector<uint8_t>(from, from + total);
}

// One row of PackBits into `row`; what the packed bytes do not fill stays as it is.
void unpack_bits_row(std::span<const uint8_t> packed, std::span<uint8_t> row) {
    // A header byte h of 0 to 127 copies the h + 1 bytes behind it, -1 to -127 repeats the next
    // byte 1 - h times, and -128 does nothing. So FE 07 has h = -2 and writes 07 three times.
    size_t in = 0, out = 0;
    while (in < packed.size() && out < row.size()) {
        const auto h = static_cast<int8_t>(packed[in++]);
        if (h >= 0) {
            // The copy is cut to what both sides still hold, but the input moves on by the full h
            // + 1. Passing the end of packed that way just ends the loop.
            const size_t n = std::min({size_t(h) + 1, packed.size() - in, row.size() - out});
            std::copy_n(packed.begin() + std::ptrdiff_t(in), n, row.begin() + std::ptrdiff_t(out));
            out += n;
            in += size_t(h) + 1;
        } else if (h != -128) {
            // A repeat header in the last packed byte has no value behind it to repeat.
            if (in >= packed.size()) break;
            const size_t n = std::min(size_t(1 - h), row.size() - out);
            std::fill_n(row.begin() + std::ptrdiff_t(out), n, packed[in++]);
            out += n;
        }
    }
}

// A table with the packed size of every row comes first, then the rows themselves. Each row is
// unpacked from its own slice, so one that unpacks short keeps zeros at its end and does not shift
// the rows after it. The product row_bytes * rows has already been checked for overflow by
// decode_rows.
Result<std::vector<uint8_t>> decode_packbits(PsdReader& r, uint64_t row_bytes, uint64_t rows,
                                             bool psb, uint64_t max_bytes) {
    const uint64_t total = row_bytes * rows;
    const uint64_t count_bytes = psb ? 4 : 2;
    // The counts must be there before a list of them is made.
    if (rows > r.left() / count_bytes) return psd_truncated();
    std::vector<uint64_t> counts(static_cast<size_t>(rows));
    uint64_t sum = 0;
    for (uint64_t& c : counts) {
        c = psb ? r.u32() : r.u16();
        sum = add_saturating(sum, c);
    }
    // Once the sum fits in what is left, the slices taken in the loop below all lie inside the
    // data.
    if (r.failed || sum > r.left()) return psd_truncated();
    // Every packed byte unpacks to at most 128: a channel must bring one for each 64 it claims.
    if (sum < total / 64) return Error{"RLE data too short", {}};
    if (total > max_bytes) return image_too_large();
    if (row_bytes == 0) return std::vector<uint8_t>{};
    std::vector<uint8_t> out(static_cast<size_t>(total), 0);
    for (size_t k = 0; k < counts.size(); ++k) {
        const std::span<const uint8_t> packed = r.bytes.subspan(r.pos, size_t(counts[k]));
        r.pos += size_t(counts[k]);
        unpack_bits_row(packed, std::span<uint8_t>(out).subspan(k * row_bytes, row_bytes));
    }
    return out;
}

// zlib returns Z_DATA_ERROR for a wrong checksum and for broken deflate data alike; only its
// message text tells them apart.
ZipStatus data_error_status(const z_stream& zs) {
    const std::string_view msg = zs.msg ? zs.msg : "";
    return msg == "incorrect data check" ? ZipStatus::Adler32Mismatch : ZipStatus::Failed;
}

// The failure a zlib status stands for; none for Z_OK and Z_STREAM_END.
std::optional<Error> zlib_failure(int status, const z_stream& zs) {
    switch (status) {
        case Z_OK:
        case Z_STREAM_END:
            return std::nullopt;
        case Z_DATA_ERROR:
            return zip_channel_error(data_error_status(zs));
        case Z_NEED_DICT:
            return zip_channel_error(ZipStatus::Failed);
        case Z_STREAM_ERROR:
            return zip_channel_error(ZipStatus::BadParam);
        case Z_MEM_ERROR:
            return Error{"out of memory", {}};
        default:  // Z_BUF_ERROR: the input is used up before the stream ends
            return zip_channel_error(ZipStatus::FailedCannotMakeProgress);
    }
}

// Inflates a zlib stream to exactly `total` bytes. The buffer grows with the output, so a short
// stream claiming a huge channel never gets the full size.
Result<std::vector<uint8_t>> inflate_exact(std::span<const uint8_t> input, uint64_t total) {
    z_stream zs{};
    // The status is not Z_OK here, and inflateInit does not return Z_STREAM_END, so zlib_failure
    // gives an error to dereference.
    if (int s = inflateInit(&zs); s != Z_OK) return *zlib_failure(s, zs);
    // Frees zlib's state on each return below. It is set up only after inflateInit has succeeded.
    struct End {
        z_stream* zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};
    // zlib counts in 32 bits: a larger input is fed in pieces.
    size_t in_left = input.size();
    zs.next_in = const_cast<Bytef*>(input.data());
    // For 1000 input bytes and a total of 1000000 the buffer starts at 2000 bytes and doubles each
    // time it fills, the last step being cut to the total.
    std::vector<uint8_t> out(
        static_cast<size_t>(std::min<uint64_t>(uint64_t{2} * input.size(), total)));
    size_t produced = 0;
    for (;;) {
        if (zs.avail_in == 0 && in_left > 0) {
            zs.avail_in =
                static_cast<uInt>(std::min<size_t>(in_left, std::numeric_limits<uInt>::max()));
            in_left -= zs.avail_in;
        }
        if (produced == out.size()) {
            if (out.size() < total) {
                // Empty input starts with an empty buffer, which doubling alone would leave at 0;
                // the 1 gets it going.
                const uint64_t grown = std::max<uint64_t>(uint64_t{2} * out.size(), 1);
                out.resize(static_cast<size_t>(std::min(grown, total)));
            } else {
                // Full at the limit: one spare byte tells a finished stream from a longer one.
                uint8_t spare = 0;
                zs.next_out = &spare;
                zs.avail_out = 1;
                const int s = inflate(&zs, Z_NO_FLUSH);
                if (zs.avail_out == 0) return zip_channel_error(ZipStatus::HasMoreOutput);
                if (s == Z_STREAM_END) return out;
                if (s == Z_OK) continue;  // input taken without output: probe again
                return *zlib_failure(s, zs);
            }
        }
        const size_t room =
            std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
        zs.next_out = out.data() + produced;
        zs.avail_out = static_cast<uInt>(room);
        const int s = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        // The stream has to end at exactly the expected size. If all bytes are out but the end has
        // not been seen yet, the loop goes on to the one-byte probe above, which also lets zlib
        // check the checksum.
        if (s == Z_STREAM_END) {
            if (produced != total) return Error{"ZIP channel data too short", {}};
            return out;
        }
        // Z_OK goes round again to refill the input or grow the buffer. With no input left inflate
        // reports Z_BUF_ERROR, which ends the loop for a cut-off stream.
        if (auto e = zlib_failure(s, zs)) return *e;
    }
}

// Each sample was stored as its difference from the one to its left, starting afresh on every row.
// The bytes 10, 5, 250 become 10, 15, 9, since 265 wraps to 9. Samples of two bytes are big-endian
// and summed as 16-bit values: 00 FF, 00 01 becomes 00 FF, 01 00, with a carry that summing single
// bytes would lose.
void undo_prediction(std::vector<uint8_t>& data, uint64_t row_bytes, uint32_t bytes_per_sample) {
    // One byte has no left neighbour, and a row length of 0 would keep the loop below from
    // advancing.
    if (row_bytes <= 1) return;
    for (size_t row = 0; row + row_bytes <= data.size(); row += row_bytes) {
        uint8_t* p = data.data() + row;
        if (bytes_per_sample == 2) {
            uint16_t sum = 0;
            for (size_t i = 0; i + 1 < row_bytes; i += 2) {
                sum = static_cast<uint16_t>(sum + (p[i] << 8 | p[i + 1]));
                p[i] = static_cast<uint8_t>(sum >> 8);
                p[i + 1] = static_cast<uint8_t>(sum);
            }
        } else {
            for (size_t i = 1; i < row_bytes; ++i) p[i] = static_cast<uint8_t>(p[i] + p[i - 1]);
        }
    }
}

// ---- layer records ----

struct PsdMask {
    // The rectangle is in canvas coordinates, like the layer's own, and need not match it. Pixels
    // of the layer outside it take default_colour as their mask value.
    int32_t top = 0, left = 0;
    uint64_t width = 0, height = 0;
    uint8_t default_colour = 0;
    bool enabled = false;  // it takes part and is not disabled
};

struct ChannelInfo {
    int16_t id = 0;
    uint64_t length = 0;  // the compression field included
};

// What the first pass keeps of a layer for the second. The order and lengths of channels matter
// even for a layer that is dropped, as they are the only way to find where the next layer's data
// starts.
struct LayerRecord {
    int32_t top = 0, left = 0;
    uint64_t width = 0, height = 0;
    std::vector<ChannelInfo> channels;
    BlendMode blend = BlendMode::Normal;
    uint8_t opacity = 255;
    bool visible = true;
    bool group_marker = false;
    std::optional<PsdMask> mask;
    std::string name;
};

// Inverted or equal edges give 0, which makes the layer empty instead of an error. The difference
// is taken in 64 bits because edges at both ends of the int32 range lie 4294967295 apart.
uint64_t side(int32_t from, int32_t to) {
    return from < to ? static_cast<uint64_t>(int64_t{to} - int64_t{from}) : 0;
}

// The most tile memory a w x h picture at (x, y) can become on the document of this header: the
// canvas is clamped as the document clamps it, and what lies outside it is dropped.
uint64_t tiles_bound(const PsdHeader& header, int64_t x, int64_t y, uint64_t w, uint64_t h) {
    // Clips the picture to the canvas, then counts the 256-pixel tiles it touches. A 300 x 200
    // layer at (-10, 250) on a 1000 x 1000 canvas covers columns 0 to 289 and rows 250 to 449,
    // which is 2 x 2 tiles. An empty overlap costs nothing.
    const int64_t cw = std::min<uint32_t>(header.width, MAX_CANVAS_SIDE);
    const int64_t ch = std::min<uint32_t>(header.height, MAX_CANVAS_SIDE);
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + int64_t(w), cw);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + int64_t(h), ch);
    if (x0 >= x1 || y0 >= y1) return 0;
    const auto tiles = [](int64_t a, int64_t b) {
        return uint64_t((b - 1) >> 8) - uint64_t(a >> 8) + 1;
    };
    return tiles(x0, x1) * tiles(y0, y1) * sizeof(Tile);
}

Error layers_too_large(uint64_t need, uint64_t budget) {
    return Error{"the layers need " + byte_size_text(need) + " of memory, more than the " +
                     byte_size_text(budget) + " available",
                 {}};
}

std::string unicode_name(std::span<const uint8_t> data) {
    // The text starts after a 4-byte count of UTF-16 units; the caller makes sure those four bytes
    // are there, or the subtraction below would wrap.
    PsdReader r{data, 4};
    if (PsdReader{data}.u32() == 0) return {};
    // Units past the count or the block are not there: the name ends quietly.
    const uint64_t count = std::min<uint64_t>(PsdReader{data}.u32(), (data.size() - 4) / 2);
    const size_t end = size_t(4 + 2 * count);
    std::string out;
    while (r.pos < end) {
        const uint16_t u = r.u16();
        if (u >= 0xD800 && u <= 0xDBFF && r.pos < end) {
            // The second unit is only looked at, and consumed once it proves to be a low
            // surrogate; otherwise it is read again as a character of its own. D83D DE00 gives
            // 0x10000 + 0xF400 + 0x200 = U+1F600.
            const uint16_t lo = static_cast<uint16_t>(r.bytes[r.pos] << 8 | r.bytes[r.pos + 1]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                r.pos += 2;
                append_utf8(out, 0x10000 + ((uint32_t{u} - 0xD800) << 10) + (lo - 0xDC00));
                continue;
            }
        }
        append_utf8(out, u);  // an unpaired surrogate becomes U+FFFD
    }
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

// The first pass: one record, the reader at its top field.
Result<LayerRecord> read_record(PsdReader& r, const PsdHeader& header) {
    LayerRecord rec;
    rec.top = r.i32();
    rec.left = r.i32();
    const int32_t bottom = r.i32(), right = r.i32();
    if (r.failed) return psd_truncated();
    rec.width = side(rec.left, right);
    rec.height = side(rec.top, bottom);
    // This limit also keeps later products such as width x height x 4 far below the range of 64
    // bits.
    if (rec.width > LAYER_SIDE_LIMIT || rec.height > LAYER_SIDE_LIMIT) {
        return Error{"invalid PSD layer bounds", {}};
    }
    const uint16_t channel_count = r.u16();
    if (r.failed) return psd_truncated();
    if (channel_count > MAX_CHANNELS) {
        return Error{"invalid PSD layer channel count " + std::to_string(channel_count), {}};
    }
    for (uint16_t i = 0; i < channel_count; ++i) {
        const int16_t id = r.i16();
        rec.channels.push_back({id, r.length(header.psb)});
    }
    const std::string_view signature = r.text(4);
    if (r.failed) return psd_truncated();
    if (signature != "8BIM") return Error{"bad layer record signature", {}};
    const std::string_view key = r.text(4);
    rec.opacity = r.u8();
    r.u8();  // clipping
    // Bit value 2 of the flags means hidden.
    rec.visible = (r.u8() & 2) == 0;
    r.u8();  // filler
    const uint32_t extra = r.u32();
    // With the extra data known to be present, extra_end lies inside the file and the jump to it
    // at the end of the record needs no further check.
    if (r.failed || !r.has(extra)) return psd_truncated();
    if (auto mode = psd_blend_mode(key)) {
        rec.blend = *mode;
    } else {
        psd_log().debug("psd: blend mode {} not supported, using Normal", utf8_lossy(key));
    }
    const size_t extra_end = r.pos + extra;

    const uint32_t mask_length = r.u32();
    if (r.failed) return psd_truncated();
    // When the extra data is shorter than 4 bytes, reading the mask length has already passed its
    // end. The min turns the room left into 0 then, where a plain subtraction would wrap to a huge
    // number.
    if (mask_length > extra_end - std::min(r.pos, extra_end)) {
        return Error{"bad layer mask length", {}};
    }
    const size_t mask_end = r.pos + mask_length;
    // Four edges, the default colour and the flags take 16 + 1 + 1 bytes; anything shorter
    // describes no mask.
    if (mask_length >= 18) {
        PsdMask m;
        m.top = r.i32();
        m.left = r.i32();
        const int64_t bottom_m = r.i32(), right_m = r.i32();
        m.default_colour = r.u8();
        const uint8_t flags = r.u8();
        // Differences taken as unsigned: an inverted rectangle is huge and so ignored.
        m.width = static_cast<uint64_t>(right_m - m.left);
        m.height = static_cast<uint64_t>(bottom_m - m.top);
        if (m.width <= LAYER_SIDE_LIMIT && m.height <= LAYER_SIDE_LIMIT) {
            m.enabled = (flags & 2) == 0;
            rec.mask = m;
        }
    }
    // Whatever follows the fields read above, or all of a block too short for them, is passed over
    // by its stated length.
    r.pos = mask_end;
    r.skip(r.u32());  // blending ranges
    if (r.failed) return psd_truncated();

    const uint8_t name_length = r.u8();
    // The name is padded so that it and its length byte fill a multiple of 4. A name of 5 bytes
    // takes 8: the length byte, the text and 2 bytes of padding. The length byte is already read,
    // so 7 must still be there.
    const uint64_t padded = (uint64_t{name_length} + 1 + 3) / 4 * 4;  // with the length byte
    if (r.failed || !r.has(padded - 1)) return psd_truncated();
    if (r.pos - 1 + padded > extra_end) return Error{"layer record overruns its extra data", {}};
    rec.name = utf8_lossy(r.text(name_length));
    r.pos += padded - 1 - name_length;

    // The walk stops at the first position that holds no valid block, and the jump to extra_end
    // below makes up for whatever is left.
    while (auto block = next_tagged_block(r, extra_end, header.psb)) {
        const std::span<const uint8_t> data = r.bytes.subspan(block->data, size_t(block->length));
        if ((block->key == "lsct" || block->key == "lsdk") && data.size() >= 4) {
            // Types 1 to 3 mark the start or end of a layer group. Such a record has no picture of
            // its own, but its channels still have to be stepped over.
            const uint32_t type = PsdReader{data}.u32();
            rec.group_marker = type >= 1 && type <= 3;
        } else if (block->key == "luni" && data.size() >= 4) {
            // The Unicode name replaces the one read above; an empty one leaves the earlier name
            // in place.
            if (std::string name = unicode_name(data); !name.empty()) rec.name = std::move(name);
        }
    }
    r.pos = extra_end;
    r.failed = false;
    return rec;
}

// The colour channels a mode reads: 1 grayscale, 4 CMYK, 3 otherwise.
int16_t colour_channels(uint16_t mode) {
    return mode == 1 ? 1 : mode == 4 ? 4 : 3;
}

void apply_mask(RgbaImage& image, const LayerRecord& rec, const PsdMask& mask,
                std::span<const uint8_t> samples) {
    for (uint32_t j = 0; j < image.height; ++j) {
        const int64_t row = int64_t{rec.top} + j - mask.top;
        for (uint32_t i = 0; i < image.width; ++i) {
            const int64_t col = int64_t{rec.left} + i - mask.left;
            const bool inside =
                row >= 0 && col >= 0 && uint64_t(row) < mask.height && uint64_t(col) < mask.width;
            const uint8_t m = inside ? samples[size_t(uint64_t(row) * mask.width + uint64_t(col))]
                                     : mask.default_colour;
            if (m != 255) {
                uint8_t& a = image.pixel(i, j)[3];
                a = static_cast<uint8_t>(a * m / 255);
            }
        }
    }
}

// The second pass for one record: its channels, decoded into an image (or nothing). The
// layer's decoded channels and its image must fit in what is left of the total budget.
Result<std::shared_ptr<const RgbaImage>> read_layer_pixels(PsdReader& r, const PsdHeader& header,
                                                           const LayerRecord& rec,
                                                           PsdBudget& budget) {
    const bool has_area = rec.width != 0 && rec.height != 0;
    const uint64_t image_bytes = rec.width * rec.height * 4;
    const int16_t colours = colour_channels(header.mode);
    std::vector<std::pair<int16_t, std::vector<uint8_t>>> decoded;
    std::vector<uint8_t> mask_samples;  // empty: no mask
    uint64_t held = 0;                  // decoded bytes of this layer, the mask's included

    for (const ChannelInfo& ch : rec.channels) {
        if (!r.has(ch.length)) return Error{"layer channel data truncated", {}};
        const std::span<const uint8_t> data = r.bytes.subspan(r.pos, size_t(ch.length));
        // The cursor moves past the channel before anything can skip it or fail, so the next
        // channel is found either way. Data cut off by the end of the file fails the whole read; a
        // channel that will not decode is only logged and left out.
        r.pos += size_t(ch.length);
        // A group marker makes no image: nothing of it is decoded.
        if (!has_area || ch.length < 2 || rec.group_marker) continue;
        const bool is_mask = ch.id == -2;
        // -1 is the alpha channel, -2 the layer mask, and 0 upwards the colours; other negative
        // ids are ignored.
        if (!is_mask && ch.id < -1) continue;
        if (is_mask && !(rec.mask && rec.mask->enabled && rec.mask->width && rec.mask->height)) {
            continue;
        }
        // A channel the colour mode never reads, or a second one of an id already read, would
        // change nothing.
        if (!is_mask && (ch.id >= colours || std::ranges::any_of(decoded, [&](const auto& d) {
                             return d.first == ch.id;
                         }))) {
            continue;
        }
        const uint64_t w = is_mask ? rec.mask->width : rec.width;
        const uint64_t h = is_mask ? rec.mask->height : rec.height;
        // The finished image and the channels already held are reserved before a new one is
        // decoded. With 10000000 bytes left, a 1000 x 1000 layer holding two channels reserves
        // 4000000 + 2000000, so the next may take 4000000. If the reserve exceeds what is left the
        // room is 0 and the channel is refused as too large.
        const uint64_t reserved = add_saturating(image_bytes, held);
        const uint64_t room = budget.total_left > reserved ? budget.total_left - reserved : 0;
        auto s = decode_channel(data, uint32_t(w), uint32_t(h), header.depth, header.psb,
                                std::min(budget.channel_bytes, room));
        if (is_mask) {
            // A later mask channel replaces an earlier one, and a failing one leaves no mask.
            held -= mask_samples.size();
            mask_samples.clear();
            if (s) {
                held += s->size();
                mask_samples = std::move(*s);
            } else {
                psd_log().warn("psd: layer '{}' mask: {}", rec.name, s.error().message);
            }
        } else if (s) {
            held += s->size();
            decoded.emplace_back(ch.id, std::move(*s));
        } else {
            psd_log().warn("psd: layer '{}' channel {}: {}", rec.name, ch.id, s.error().message);
        }
    }
    if (!has_area || rec.group_marker) return std::shared_ptr<const RgbaImage>{};
    // A null image tells read_psd_layers to leave this layer out and carry on with the others.
    if (decoded.empty()) {
        psd_log().warn("psd: layer '{}' has no readable channels; skipped", rec.name);
        return std::shared_ptr<const RgbaImage>{};
    }
    std::vector<PsdChannel> channels;
    for (const auto& [id, bytes] : decoded) channels.push_back({id, bytes});
    auto image = std::make_shared<RgbaImage>(
        channels_to_rgba(uint32_t(rec.width), uint32_t(rec.height), channels, header.mode));
    if (!mask_samples.empty()) apply_mask(*image, rec, *rec.mask, mask_samples);
    // Only the image outlives this call, so only it is charged; the decoded channels are freed on
    // return. The subtraction cannot wrap: at least one channel was decoded, which needed room
    // beyond image_bytes.
    budget.total_left -= image_bytes;
    return std::shared_ptr<const RgbaImage>(std::move(image));
}

// ---- the merged image ----

Result<PsdLayer> read_merged_image(PsdReader& r, const PsdHeader& header, const PsdBudget& budget) {
    // A single compression field covers all channels here, and their rows follow one another plane
    // by plane. They are therefore decoded as one block of channels x height rows and cut into
    // planes afterwards.
    if (!r.has(2)) return psd_truncated();
    const uint16_t compression = r.u16();
    const uint32_t b = header.depth / 8;
    const uint64_t plane = uint64_t{header.width} * header.height;
    // The picture and the tiles it becomes.
    const uint64_t image_bytes = plane * 4 + tiles_bound(header, 0, 0, header.width, header.height);
    const uint64_t room = budget.total_left > image_bytes ? budget.total_left - image_bytes : 0;
    auto data = decode_rows(r, compression, uint64_t{header.width} * b,
                            uint64_t{header.channels} * header.height, b, header.psb, room);
    if (!data) return data.error();
    if (b == 2) psd_reduce_to_8_bits(*data);
    const int16_t n = colour_channels(header.mode);
    // The colours plus one alpha are used, as far as the file has them. An RGB file with 5
    // channels uses 4, the one at index 3 as alpha (id -1); a grayscale file with 1 channel has no
    // alpha and comes out opaque.
    const int16_t used = std::min<int16_t>(int16_t(n + 1), int16_t(header.channels));
    std::vector<PsdChannel> channels;
    for (int16_t i = 0; i < used; ++i) {
        channels.push_back({i < n ? i : int16_t{-1}, std::span<const uint8_t>(*data).subspan(
                                                         size_t(i * plane), size_t(plane))});
    }
    PsdLayer layer;
    layer.name = "Background";
    layer.id = 1;
    layer.image = std::make_shared<const RgbaImage>(
        channels_to_rgba(header.width, header.height, channels, header.mode));
    return layer;
}

Result<PsdHeader> read_header(PsdReader& r) {
    const std::span<const uint8_t> bytes = r.bytes;
    if (bytes.size() < 4) return psd_truncated();
    if (r.text(4) != "8BPS") return Error{"not a PSD file", {}};
    if (bytes.size() < 6) return psd_truncated();
    PsdHeader h;
    const uint16_t version = r.u16();
    if (version != 1 && version != 2) {
        return Error{"unsupported PSD version " + std::to_string(version), {}};
    }
    h.psb = version == 2;
    // The fixed header is 26 bytes long, so after this check none of the reads below can fail.
    if (bytes.size() < 26) return psd_truncated();
    r.skip(6);
    h.channels = r.u16();
    h.height = r.u32();
    h.width = r.u32();
    h.depth = r.u16();
    h.mode = r.u16();
    const uint32_t limit = h.psb ? PSB_SIDE_LIMIT : PSD_SIDE_LIMIT;
    // The subtraction is unsigned: a side of 0 wraps to 4294967295 and is refused by the same
    // comparison as one that is too long, while a side equal to the limit still passes.
    if (h.height - 1 >= limit || h.width - 1 >= limit) {
        return Error{"invalid PSD dimensions " + std::to_string(h.width) + "\u00d7" +
                         std::to_string(h.height),
                     {}};
    }
    if (h.channels < 1 || h.channels > MAX_CHANNELS) {
        return Error{"invalid PSD channel count " + std::to_string(h.channels), {}};
    }
    if (h.depth != 8 && h.depth != 16) {
        return Error{std::to_string(h.depth) + "-bit PSD files are not supported (only 8/16-bit)",
                     {}};
    }
    // The modes let through are the ones channels_to_rgba can convert; a new one needs a case
    // there and in colour_channels.
    switch (h.mode) {
        case 1:
        case 3:
        case 4:
            return h;
        case 0:
            return Error{"bitmap PSD files are not supported", {}};
        case 2:
            return Error{"indexed-color PSD files are not supported", {}};
        case 9:
            return Error{"Lab PSD files are not supported", {}};
        default:
            return Error{"only RGB, CMYK and grayscale PSD files are supported (color mode " +
                             std::to_string(h.mode) + ")",
                         {}};
    }
}

PsdDocument finish(const PsdHeader& header, std::vector<PsdLayer> layers) {
    PsdDocument doc;
    doc.width = header.width;
    doc.height = header.height;
    doc.next_id = 1;
    // The next id is one past the largest in use, so three layers with ids 1 to 3 give 4, and an
    // empty list gives 1.
    for (const PsdLayer& l : layers) doc.next_id = std::max(doc.next_id, l.id + 1);
    if (!layers.empty()) doc.active = layers.size() - 1;
    doc.layers = std::move(layers);
    return doc;
}

}  // namespace

// Reads n bytes, most significant first; n may be at most 8. A failed read returns 0 and puts the
// cursor at the end, so later reads fail as well and the flag stays set. That lets callers read
// several fields and check failed once afterwards, before they use the values.
uint64_t PsdReader::read_be(size_t n) {
    if (!has(n)) {
        failed = true;
        pos = bytes.size();
        return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | bytes[pos + i];
    pos += n;
    return v;
}

std::string_view PsdReader::text(size_t n) {
    if (!has(n)) {
        failed = true;
        pos = bytes.size();
        return {};
    }
    const std::string_view s(reinterpret_cast<const char*>(bytes.data() + pos), n);
    pos += n;
    return s;
}

// The length is compared as 64 bits before it is narrowed, so a huge one from the file sets failed
// and does not wrap the cursor.
void PsdReader::skip(uint64_t n) {
    if (!has(n)) {
        failed = true;
        pos = bytes.size();
        return;
    }
    pos += static_cast<size_t>(n);
}

Error psd_truncated() {
    return Error{"unexpected end of PSD data", {}};
}

Error zip_channel_error(ZipStatus status) {
    return Error{"bad ZIP channel data: " + std::string(ZIP_STATUS_WORDS[size_t(status)]), {}};
}

// Gives the block at the cursor and moves the cursor to the next one. When there is no whole block
// before end it returns nothing and leaves the cursor alone, which is how the callers' loops stop.
// The smallest block is 12 bytes: signature, key and a 4-byte length; the keys in PSB_LONG_KEYS
// need 16 in a PSB file.
std::optional<PsdTaggedBlock> next_tagged_block(PsdReader& r, size_t end, bool psb) {
    end = std::min(end, r.bytes.size());
    const size_t pos = r.pos;
    if (pos > end || end - pos < 12) return std::nullopt;
    if (!is_signature(r.bytes, pos, end)) return std::nullopt;
    PsdReader at{r.bytes, pos + 4};
    PsdTaggedBlock block;
    block.key = std::string(at.text(4));
    const bool long_length =
        psb && std::ranges::find(PSB_LONG_KEYS, block.key) != PSB_LONG_KEYS.end();
    if (long_length && end - pos < 16) return std::nullopt;
    block.length = at.length(long_length);
    if (at.failed) return std::nullopt;
    block.data = at.pos;
    if (block.length > end - block.data) return std::nullopt;
    // The data may be followed by no padding, or be padded to a multiple of 2 or 4. The first
    // candidate with a signature right behind it wins: for a length of 5 these are 5, 6 and 8. If
    // none fits, as after the last block, the even length is taken and capped at end.
    const uint64_t candidates[3] = {block.length, (block.length + 1) / 2 * 2,
                                    (block.length + 3) / 4 * 4};
    uint64_t next = block.data + candidates[1];
    for (const uint64_t c : candidates) {
        if (is_signature(r.bytes, size_t(block.data + c), end)) {
            next = block.data + c;
            break;
        }
    }
    r.pos = size_t(std::min<uint64_t>(next, end));
    return block;
}

Result<std::vector<uint8_t>> decode_rows(PsdReader& r, uint16_t compression, uint64_t row_bytes,
                                         uint64_t rows, uint32_t bytes_per_sample, bool psb,
                                         uint64_t max_bytes) {
    // Dividing finds an overflow before the product is made; a wrapped total would slip past the
    // size checks below.
    if (rows != 0 && row_bytes > std::numeric_limits<uint64_t>::max() / rows) {
        return image_too_large();
    }
    const uint64_t total = row_bytes * rows;
    switch (compression) {
        case 0:
            if (total > r.left()) return psd_truncated();
            if (total > max_bytes) return image_too_large();
            return decode_raw(r, total);
        case 1:
            return decode_packbits(r, row_bytes, rows, psb, max_bytes);
        case 2:
        case 3: {
            // Deflated data carries no length of its own here, so it gets everything the reader
            // has left and the cursor goes to the end. For a layer channel that is only the
            // channel's own slice.
            const std::span<const uint8_t> input = r.bytes.subspan(std::min(r.pos, r.bytes.size()));
            r.pos = r.bytes.size();
            if (total > max_bytes) return image_too_large();
            auto out = inflate_exact(input, total);
            // Method 3 is method 2 with the samples stored as differences.
            if (out && compression == 3) undo_prediction(*out, row_bytes, bytes_per_sample);
            return out;
        }
        default:
            return Error{"unknown channel compression " + std::to_string(compression), {}};
    }
}

Result<std::vector<uint8_t>> decode_channel(std::span<const uint8_t> bytes, uint32_t width,
                                            uint32_t height, uint16_t depth, bool psb,
                                            uint64_t max_bytes) {
    const uint32_t b = depth / 8;
    PsdReader r{bytes};
    const uint16_t compression = r.u16();
    if (r.failed) return psd_truncated();
    // Only a 64-bit product could overflow here, and width is 32 bits: "PSD row too large"
    // cannot happen.
    auto out = decode_rows(r, compression, uint64_t{width} * b, height, b, psb, max_bytes);
    // The reduction has to come after decode_rows, which undoes prediction on whole 16-bit
    // samples; dropping the low bytes earlier would lose their carries.
    if (out && b == 2) psd_reduce_to_8_bits(*out);
    return out;
}

// Keeps the high byte of each big-endian sample, so 12 FF becomes 12. It works in place because
// the byte read is never behind the one written, and then asks for the unused half of the memory
// back.
void psd_reduce_to_8_bits(std::vector<uint8_t>& samples) {
    const size_t n = samples.size() / 2;
    for (size_t i = 0; i < n; ++i) samples[i] = samples[2 * i];
    samples.resize(n);
    samples.shrink_to_fit();
}

// Interleaves separate planes into straight RGBA, picking each plane by id; the first one with an
// id wins. Every plane used must hold width x height bytes, as only the missing ones are checked
// for. A missing gray or RGB plane reads as 0, a missing CMYK plane as no ink, and a missing alpha
// as opaque.
RgbaImage channels_to_rgba(uint32_t width, uint32_t height, std::span<const PsdChannel> channels,
                           uint16_t mode) {
    auto find = [&](int16_t id) -> const uint8_t* {
        for (const PsdChannel& c : channels) {
            if (c.id == id) return c.samples.data();
        }
        return nullptr;
    };
    const uint8_t* alpha = find(-1);
    const uint8_t* c0 = find(0);
    const uint8_t* c1 = find(1);
    const uint8_t* c2 = find(2);
    const uint8_t* c3 = find(3);
    RgbaImage image = RgbaImage::blank(width, height);
    const size_t n = size_t{width} * height;
    uint8_t* p = image.pixels.data();
    for (size_t i = 0; i < n; ++i, p += 4) {
        if (mode == 1) {
            p[0] = p[1] = p[2] = c0 ? c0[i] : 0;
        } else if (mode == 4) {
            // Stored CMYK samples: 255 means no ink.
            const unsigned k = c3 ? c3[i] : 255;
            // Ink and black multiply, with 127 added to round to the nearest value. Stored values
            // of 128 for both give (16384 + 127) / 255 = 64.
            p[0] = static_cast<uint8_t>(((c0 ? c0[i] : 255) * k + 127) / 255);
            p[1] = static_cast<uint8_t>(((c1 ? c1[i] : 255) * k + 127) / 255);
            p[2] = static_cast<uint8_t>(((c2 ? c2[i] : 255) * k + 127) / 255);
        } else {
            p[0] = c0 ? c0[i] : 0;
            p[1] = c1 ? c1[i] : 0;
            p[2] = c2 ? c2[i] : 0;
        }
        p[3] = alpha ? alpha[i] : 255;
    }
    return image;
}

// Reads all records, then the channel data that follows them in the same order. A negative count
// is valid in PSD, where the sign is a note about the merged image's alpha, so only its size is
// used here.
Result<std::vector<PsdLayer>> read_psd_layers(PsdReader& r, const PsdHeader& header,
                                              PsdBudget& budget) {
    const int16_t count = r.i16();
    if (r.failed) return psd_truncated();
    const int32_t layer_count = std::abs(int32_t{count});  // -32768 means 32768
    std::vector<LayerRecord> records;
    // The tiles every layer with an image may become are set aside before any is decoded: a
    // small file of many wide layers would otherwise ask for far more memory than it holds.
    uint64_t tiles = 0;
    for (int32_t i = 0; i < layer_count; ++i) {
        auto rec = read_record(r, header);
        if (!rec) return rec.error();
        if (!rec->group_marker)
            tiles += tiles_bound(header, rec->left, rec->top, rec->width, rec->height);
        records.push_back(std::move(*rec));
    }
    if (tiles > budget.total_left) return layers_too_large(tiles, budget.total_left);
    budget.total_left -= tiles;
    std::vector<PsdLayer> layers;
    for (const LayerRecord& rec : records) {
        // Called for group markers and empty layers too, since it is what moves the cursor past
        // their channel data.
        auto image = read_layer_pixels(r, header, rec, budget);
        if (!image) return image.error();
        if (!*image) continue;
        PsdLayer layer;
        layer.name = rec.name;
        layer.image = std::move(*image);
        // Counted from the layers kept so far, so dropped records leave no gaps in the ids.
        layer.id = layers.size() + 1;
        layer.opacity = float(rec.opacity) / 255.0f;
        layer.x = rec.left;
        layer.y = rec.top;
        layer.visible = rec.visible;
        layer.blend = rec.blend;
        layers.push_back(std::move(layer));
    }
    return layers;
}

// The first 26 bytes of a file are enough for this.
Result<PsdHeader> read_psd_header(std::span<const uint8_t> head) {
    PsdReader r{head};
    return read_header(r);
}

// For 3 channels of 1000 x 1000 at 8 bits there are 3000 rows and 3000000 raw bytes, so the bound
// is 2 + 15000 + 3000000 + 46875 + 1024 = 3062901. The 5 bytes a row cover a 4-byte PSB row count
// and one header byte.
uint64_t psd_merged_bound(const PsdHeader& header) {
    // Rows stored raw, or PackBits with its byte counts and a header byte for every 128 bytes at
    // worst, or deflated (never much more than raw).
    const uint64_t rows = uint64_t{header.channels} * header.height;
    const uint64_t raw = rows * header.width * (header.depth / 8);
    return 2 + rows * 5 + raw + raw / 64 + 1024;
}

Result<PsdDocument> read_psd(std::span<const uint8_t> bytes, const PsdLimits& limits) {
    PsdReader r{bytes};
    auto header = read_header(r);
    if (!header) return header.error();
    const bool psb = header->psb;
    PsdBudget budget{limits.channel_bytes, limits.total_bytes};

    if (bytes.size() < 30) return psd_truncated();
    r.skip(r.u32());  // colour mode data
    r.skip(r.u32());  // image resources
    const uint64_t info_length = r.length(psb);
    if (r.failed) return psd_truncated();
    const size_t info_start = r.pos;
    // A section length that runs past the file is cut to its end and not refused, so what is there
    // can still be read.
    const size_t info_end = advance_capped(info_start, info_length, bytes.size());

    size_t merged_at = info_end;
    if (info_length == 0) {
        merged_at = info_start;
    } else {
        const uint64_t layers_length = r.length(psb);
        if (r.failed) return psd_truncated();
        const size_t layers_start = r.pos;
        if (layers_length != 0) {
            auto layers = read_psd_layers(r, *header, budget);
            if (!layers) return layers.error();
            // Once a layer has been read the merged picture is not decoded at all.
            if (!layers->empty()) return finish(*header, std::move(*layers));
        }
        // Found from the stated length and not from the cursor, which stops wherever the layer
        // reader left it.
        const size_t global_mask = advance_capped(layers_start, layers_length, bytes.size());
        if (uint64_t{global_mask} + 4 <= info_end) {
            PsdReader g{bytes, global_mask};
            // The global mask section has its own 4-byte length and is skipped; the tagged blocks
            // start behind it.
            g.pos = advance_capped(global_mask + 4, g.u32(), bytes.size());
            while (auto block = next_tagged_block(g, info_end, psb)) {
                // Files with 16-bit channels can keep their layers in such a block and leave the
                // usual layer section empty.
                if (block->key != "Layr" && block->key != "Lr16") continue;
                // This reader ends with the block, so its layers cannot run on into later data,
                // yet it counts positions from the start of the file as block->data does.
                PsdReader inner{bytes.first(size_t(block->data + block->length)), block->data};
                auto layers = read_psd_layers(inner, *header, budget);
                if (!layers) return layers.error();
                if (!layers->empty()) return finish(*header, std::move(*layers));
                // Only the first such block is tried; if it yields no layer the merged picture is
                // used.
                break;
            }
        }
    }
    PsdReader m{bytes, merged_at};
    auto background = read_merged_image(m, *header, budget);
    if (!background) return background.error();
    std::vector<PsdLayer> layers;
    layers.push_back(std::move(*background));
    return finish(*header, std::move(layers));
}

}  // namespace ivelorn
