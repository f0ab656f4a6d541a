// write_gif:
// 1. giflib's encoder writes through our output callback into the ByteSink.
// 2. Screen descriptor (the canvas, no global table), then the NETSCAPE2.0 block that loops
//    forever.
// 3. Per frame: flatten, index (index_frame), a graphics control block with the delay, disposal
//    to background and the transparent index, then the image with its own colour table.
#include "files/gif_write.h"

#include <gif_lib.h>

#include <algorithm>
#include <bit>
#include <new>
#include <string>
#include <unordered_map>

#include "files/neuquant.h"

namespace ivelorn {
namespace {

// At 50 frames a second the delay is 2 hundredths of a second; gif_frames clamps faster rates to
// this.
constexpr uint32_t MAX_FPS = 50;
constexpr uint32_t STILL_FPS = 12;
constexpr int NEUQUANT_SPEED = 10;

// giflib takes any count other than len as a failed write, so 0 makes the encoder's call fail once
// the sink has an error.
int sink_output(GifFileType* gif, const GifByteType* data, int len) {
    auto* sink = static_cast<ByteSink*>(gif->UserData);
    sink->put(data, size_t(len));
    return sink->status.ok() ? len : 0;
}

// Leaves alpha out: pixels that differ only in a non-zero alpha share one table entry.
uint32_t rgb_key(const uint8_t* p) {
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// giflib makes colour maps only with a power of two of entries: 5 used entries give a table of 8,
// and 1 gives 2.
size_t table_size(size_t used) {
    return std::bit_ceil(std::max<size_t>(used, 2));
}

// The exact table, or false when the frame has too many colours for one.
bool index_exactly(const RgbaImage& frame, IndexedFrame& out) {
    const size_t n = size_t{frame.width} * frame.height;
    std::unordered_map<uint32_t, uint8_t> seen;
    out.indices.resize(n);
    bool transparent = false;
    // Whether there is transparency must be known before the first colour is numbered, as index 0
    // is then kept for it and the colours start at 1.
    for (size_t i = 0; i < n; ++i) transparent |= frame.pixels[i * 4 + 3] == 0;
    const size_t limit = transparent ? 255 : 256;
    if (transparent) out.transparent = 0;
    uint32_t last_key = 0;
    // Runs of one colour skip the map lookup; -1 means that no colour has been seen yet.
    int last = -1;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &frame.pixels[i * 4];
        if (p[3] == 0) {
            out.indices[i] = 0;
            continue;
        }
        const uint32_t key = rgb_key(p);
        if (last < 0 || key != last_key) {
            // The index comes from the size before the insertion. With transparency the 255th
            // colour gets 254 + 1 = 255, the last that fits; the next would wrap to 0, but the
            // limit check returns before it is used. The caller must drop the half-filled out
            // after false.
            auto [it, added] = seen.try_emplace(key, uint8_t(seen.size() + (transparent ? 1 : 0)));
            if (added && seen.size() > limit) return false;
            last_key = key;
            last = it->second;
        }
        out.indices[i] = uint8_t(last);
    }
    // Entries without a colour, the transparent one and the padding, keep the default Rgb: 4
    // colours and transparency need 5 entries, so 3 of the 8 are padding.
    out.colours.assign(table_size(seen.size() + (transparent ? 1 : 0)), Rgb{});
    for (const auto& [key, index] : seen) {
        out.colours[index] = Rgb{uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
    }
    return true;
}

IndexedFrame index_quantised(const RgbaImage& frame) {
    const size_t n = size_t{frame.width} * frame.height;
    bool transparent = false;
    for (size_t i = 0; i < n; ++i) transparent |= frame.pixels[i * 4 + 3] == 0;
    // With transparency, the quantiser learns one colour fewer and the last index is kept for it.
    const int learnt = transparent ? 255 : 256;
    const NeuQuant nq = neuquant_learn(frame.pixels.data(), n, learnt, NEUQUANT_SPEED);
    IndexedFrame out;
    out.colours = nq.palette;
    // Makes sure that the table has an entry for index 255 and a power of two of entries, whatever
    // the palette's length.
    out.colours.resize(256);
    if (transparent) out.transparent = 255;
    out.indices.resize(n);
    uint32_t last_key = 0;
    int last = -1;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &frame.pixels[i * 4];
        if (p[3] == 0) {
            out.indices[i] = 255;
            continue;
        }
        const uint32_t key = rgb_key(p);
        // The palette search runs only when the colour differs from that of the last opaque pixel.
        if (last < 0 || key != last_key) {
            last_key = key;
            last = neuquant_index(nq, p[0], p[1], p[2]);
        }
        out.indices[i] = uint8_t(last);
    }
    return out;
}

Error gif_error(int code) {
    const char* text = GifErrorString(code);
    return Error{text ? std::string("GIF encoder: ") + text : "GIF encoder error", {}};
}

Status put_frame(GifFileType* gif, const IndexedFrame& f, uint32_t width, uint32_t height,
                 uint16_t delay) {
    // A graphics control block applies to the image that follows it, so it must be written before
    // the image descriptor.
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_BACKGROUND;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay;
    gcb.TransparentColor = f.transparent < 0 ? NO_TRANSPARENT_COLOR : f.transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_ERROR) {
        return gif_error(gif->Error);
    }
    std::vector<GifColorType> colours(f.colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = {f.colours[i].r, f.colours[i].g, f.colours[i].b};
    }
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    if (!map) return Error{"out of memory", {}};
    const int put = EGifPutImageDesc(gif, 0, 0, int(width), int(height), false, map);
    // giflib keeps its own copy of the map, so this one is freed at once, before the result is
    // checked, and no return leaks it.
    GifFreeMapObject(map);
    if (put == GIF_ERROR) return gif_error(gif->Error);
    // The descriptor promised width by height pixels, so f must come from a picture of exactly
    // that size. The cast is there because EGifPutLine takes a pointer to non-const.
    for (uint32_t y = 0; y < height; ++y) {
        auto* row = const_cast<GifPixelType*>(&f.indices[size_t{y} * width]);
        if (EGifPutLine(gif, row, int(width)) == GIF_ERROR) return gif_error(gif->Error);
    }
    return {};
}

Status put_frames(GifFileType* gif, uint32_t width, uint32_t height, size_t count, uint16_t delay,
                  const std::function<RgbaImage(size_t)>& frame) {
    // Extension blocks belong to GIF89a, and the version goes out with the screen descriptor, so
    // it must be set before that.
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, int(width), int(height), 8, 0, nullptr) == GIF_ERROR) {
        return gif_error(gif->Error);
    }
    static const GifByteType NETSCAPE[] = "NETSCAPE2.0";
    // Sub-block number 1, then the loop count as two bytes, low byte first; a count of 0 means
    // without end.
    static const GifByteType LOOP_FOREVER[] = {1, 0, 0};
    // The length 11 leaves out the string's closing NUL.
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, NETSCAPE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 3, LOOP_FOREVER) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR) {
        return gif_error(gif->Error);
    }
    for (size_t i = 0; i < count; ++i) {
        // Frames are made one at a time, and the full picture is gone before its indexed form is
        // written, so memory does not grow with count.
        const IndexedFrame f = index_frame(frame(i));
        if (Status s = put_frame(gif, f, width, height, delay); !s) return s;
    }
    return {};
}

}  // namespace

GifFrames gif_frames(const Document& doc) {
    GifFrames g;
    uint32_t fps = STILL_FPS;
    if (doc.anim) {
        // A background layer is not a frame of its own, unless it is the only layer.
        const size_t first = doc.anim->background && doc.layers.size() >= 2 ? 1 : 0;
        for (size_t i = first; i < doc.layers.size(); ++i) g.layers.push_back(i);
        // The lower bound of 1 also keeps the division below from dividing by zero.
        fps = std::clamp<uint32_t>(doc.anim->fps, 1, MAX_FPS);
    } else {
        g.layers.push_back(doc.active);
    }
    // GIF delays are in hundredths of a second, rounded down here: 12 fps gives 1000 / 12 = 83 ms
    // and so a delay of 8, which plays at 12.5 fps.
    g.delay = uint16_t(1000 / fps / 10);
    return g;
}

IndexedFrame index_frame(const RgbaImage& frame) {
    IndexedFrame exact;
    // A failed exact try may leave indices behind, so the quantiser starts from the frame with a
    // new result.
    if (index_exactly(frame, exact)) return exact;
    return index_quantised(frame);
}

Status write_gif(uint32_t width, uint32_t height, size_t count, uint16_t delay,
                 const std::function<RgbaImage(size_t)>& frame, ByteSink& out) {
    int err = 0;
    // The sink's address becomes gif->UserData, which sink_output casts back, so out must stay in
    // place until the encoder is closed.
    GifFileType* gif = EGifOpen(&out, sink_output, &err);
    if (!gif) return gif_error(err);
    Status s;
    try {
        s = put_frames(gif, width, height, count, delay, frame);
    } catch (const std::bad_alloc&) {
        // Thrown by a frame's picture; the encoder must still be closed.
        s = Error{"out of memory", {}};
    }
    // Closing writes the trailer and frees gif, so a failure here is read from err and not from
    // gif->Error.
    const int closed = EGifCloseFile(gif, &err);
    // The sink's error comes first, since giflib would report the same failure only as a general
    // write error.
    if (!out.status.ok()) return out.status;
    if (!s) return s;
    if (closed == GIF_ERROR) return gif_error(err);
    return {};
}

}  // namespace ivelorn
