// 1. Read records up to the first image descriptor, keeping the transparent index of the last
//    graphic control extension before it.
// 2. Check the logical screen against the memory limit (an empty one is refused), then decode the
//    image row by row (in interlace order when interlaced) onto it, up to its last row on the
//    screen. Later records are never read.
#include "files/decoders/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace ivelorn {
namespace {

struct Source {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

int read_source(GifFileType* gif, GifByteType* buf, int len) {
    auto* src = static_cast<Source*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(len, 0)), src->bytes.size() - src->at);
    std::memcpy(buf, src->bytes.data() + src->at, n);
    src->at += n;
    return static_cast<int>(n);
}

struct GifClose {
    void operator()(GifFileType* g) const {
        int err = 0;
        DGifCloseFile(g, &err);
    }
};

Error gif_error(int code) {
    const char* text = GifErrorString(code);
    return Error{text ? text : "invalid GIF data", {}};
}

// The rows of an interlaced image in the order they are stored: every 8th from 0, every 8th from
// 4, every 4th from 2, every 2nd from 1.
std::vector<uint32_t> stored_row_order(uint32_t height, bool interlaced) {
    std::vector<uint32_t> rows;
    rows.reserve(height);
    if (!interlaced) {
        for (uint32_t y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    constexpr uint32_t START[4] = {0, 4, 2, 1}, STEP[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (uint32_t y = START[pass]; y < height; y += STEP[pass]) rows.push_back(y);
    return rows;
}

}  // namespace

Result<DecodedPicture> decode_gif(std::span<const uint8_t> bytes, uint64_t limit) {
    Source src{bytes, 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&src, read_source, &err));
    if (!gif) return gif_error(err);
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return gif_error(gif->Error);
        if (type == TERMINATE_RECORD_TYPE) return Error{"GIF has no image", {}};
        if (type == IMAGE_DESC_RECORD_TYPE) break;
        if (type != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return gif_error(gif->Error);
        if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
            GraphicsControlBlock gcb{};
            if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
        }
        // Each sub-block read consumes input, so this ends with the data.
        while (ext) {
            if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return gif_error(gif->Error);
        }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return gif_error(gif->Error);

    const uint32_t sw = static_cast<uint32_t>(std::max(gif->SWidth, 0));
    const uint32_t sh = static_cast<uint32_t>(std::max(gif->SHeight, 0));
    if (Status s = check_picture_size(sw, sh, limit); !s) return s.error();
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) return Error{"GIF has no colour table", {}};
    if (d.Width < 0 || d.Height < 0 || d.Left < 0 || d.Top < 0)
        return Error{"invalid GIF image size", {}};

    const uint32_t fw = static_cast<uint32_t>(d.Width);
    const std::vector<uint32_t> rows =
        stored_row_order(static_cast<uint32_t>(d.Height), d.Interlace);
    // Decoding stops after the last stored row that lands on the screen. Every row is decoded
    // whole, so a frame far wider than the screen could still cost many times the screen's own
    // pixels: such a frame is refused before any of it is decoded.
    size_t needed = 0;
    if (static_cast<uint32_t>(d.Left) < sw) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (static_cast<uint32_t>(d.Top) + rows[i] < sh) needed = i + 1;
    }
    if (uint64_t{needed} * fw > uint64_t{sw} * sh + GIF_SPARE_PIXELS)
        return Error{"GIF frame is far larger than its screen", {}};

    DecodedPicture out;
    out.image = blank_picture(sw, sh);
    std::vector<GifPixelType> line(std::max<uint32_t>(fw, 1));
    for (size_t i = 0; i < needed; ++i) {
        if (DGifGetLine(gif.get(), line.data(), d.Width) == GIF_ERROR) return gif_error(gif->Error);
        const uint32_t sy = static_cast<uint32_t>(d.Top) + rows[i];
        if (sy >= sh) continue;
        for (uint32_t x = 0; x < fw; ++x) {
            const uint32_t sx = static_cast<uint32_t>(d.Left) + x;
            const int index = line[x];
            if (sx >= sw || index == transparent || index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[index];
            uint8_t* p = out.image.pixel(sx, sy);
            p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
        }
    }
    return out;
}

}  // namespace ivelorn
