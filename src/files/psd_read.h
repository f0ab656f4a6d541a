// Reading layered PSD (version 1) and PSB (version 2) files from their bytes in memory.
//
// read_psd:
// 1. The header: signature, version, channels, size, depth and colour mode, each checked.
// 2. The colour mode data and image resources are skipped.
// 3. The layer info (or, when it is empty, a "Layr"/"Lr16" tagged block) gives the layers:
//    read_psd_layers reads every record, then every layer's channels.
// 4. A file without a usable layer gets one "Background" layer from the merged image.
//
// Every size taken from the file is checked before it is used, and decoded pixels are held to a
// budget: a hostile file fails or loses the channel, it never makes the reader allocate more.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image.h"
#include "engine/result.h"
#include "files/psd.h"

namespace ivelorn {

// How many decoded bytes the reader may hold, with the tiles its layers may become on the canvas
// counted in. Layers whose tiles would pass the total end the read with "the layers need {} of
// memory, more than the {} available" before anything is decoded; a layer channel over the budget
// is dropped with a warning; a merged image over it ends the read with "PSD image too large".
struct PsdLimits {
    uint64_t channel_bytes = uint64_t{1} << 30;  // one decoded channel, before 16 -> 8 bits
    uint64_t total_bytes = uint64_t{4} << 30;    // everything held at once
};

// The bytes of a PSD header: enough for read_psd_header.
inline constexpr size_t PSD_HEADER_BYTES = 26;

// The header at the start of `head`, or the error read_psd gives for it: signature, version,
// size, channels, depth and colour mode, each checked. Lets a caller refuse a file before it
// reads all of it.
Result<PsdHeader> read_psd_header(std::span<const uint8_t> head);

// The most bytes the merged image of a file with this header can take, compression field
// included, however it is stored: nothing after it is ever read.
uint64_t psd_merged_bound(const PsdHeader& header);

// The decoded bytes still allowed: the per-channel cap and what is left of the total.
struct PsdBudget {
    uint64_t channel_bytes = 0;
    uint64_t total_left = 0;
};

// A view of a byte buffer with a current position. Reads past the view's end give zero and set
// `failed`; callers check it before they trust what they read.
struct PsdReader {
    std::span<const uint8_t> bytes;  // the view; it may end before the file does
    size_t pos = 0;
    bool failed = false;

    size_t left() const { return pos <= bytes.size() ? bytes.size() - pos : 0; }
    bool has(uint64_t n) const { return n <= left(); }
    uint64_t read_be(size_t n);
    uint8_t u8() { return static_cast<uint8_t>(read_be(1)); }
    uint16_t u16() { return static_cast<uint16_t>(read_be(2)); }
    uint32_t u32() { return static_cast<uint32_t>(read_be(4)); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64() { return read_be(8); }
    // 4 bytes in a PSD file, 8 in a PSB file.
    uint64_t length(bool psb) { return psb ? u64() : u32(); }
    std::string_view text(size_t n);
    void skip(uint64_t n);
};

// "unexpected end of PSD data"
Error psd_truncated();

Result<PsdDocument> read_psd(std::span<const uint8_t> bytes, const PsdLimits& limits = {});

// The layer records and the channel data behind them; the reader stands at the layer count and is
// left after the last channel read.
Result<std::vector<PsdLayer>> read_psd_layers(PsdReader& r, const PsdHeader& header,
                                              PsdBudget& budget);

struct PsdTaggedBlock {
    size_t data = 0;  // position of the data
    std::string key;
    uint64_t length = 0;
};

// The block at the reader's position, or none when no further block can be read before `end`.
// The reader moves to where the following block is expected.
std::optional<PsdTaggedBlock> next_tagged_block(PsdReader& r, size_t end, bool psb);

// row_bytes x rows decoded bytes from the reader, which stands after the compression field;
// max_bytes is what the result may take ("PSD image too large" beyond it).
Result<std::vector<uint8_t>> decode_rows(PsdReader& r, uint16_t compression, uint64_t row_bytes,
                                         uint64_t rows, uint32_t bytes_per_sample, bool psb,
                                         uint64_t max_bytes);

// width x height 8-bit samples from the bytes of one channel, from its compression field on.
Result<std::vector<uint8_t>> decode_channel(std::span<const uint8_t> bytes, uint32_t width,
                                            uint32_t height, uint16_t depth, bool psb,
                                            uint64_t max_bytes);

// 16-bit big-endian samples to their high bytes, in place.
void psd_reduce_to_8_bits(std::vector<uint8_t>& samples);

struct PsdChannel {
    int16_t id = 0;  // -1 transparency, 0.. colour channels
    std::span<const uint8_t> samples;
};

// Straight RGBA8 from the decoded channels (width x height samples each) of a colour mode.
RgbaImage channels_to_rgba(uint32_t width, uint32_t height, std::span<const PsdChannel> channels,
                           uint16_t mode);

// How the inflater failed; the word appears in the error text.
enum class ZipStatus : uint8_t {
    Failed,
    Adler32Mismatch,
    FailedCannotMakeProgress,
    HasMoreOutput,
    BadParam,
};

// "bad ZIP channel data: {}" with the status word.
Error zip_channel_error(ZipStatus status);

}  // namespace ivelorn
