/*
 * Moves pictures between the drawing and the clipboard. A copy gathers premultiplied tiles, masks
 * them by the selection, measures what is left and only then allocates a dense straight-alpha
 * image, which is encoded for the clipboard. A paste decodes the offered bytes, checks that the
 * result is complete and picks its top-left corner. The functions share no state, and every
 * rectangle has exclusive ends.
 */
#include "app/workspace/clipboard_picture.h"

#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "app/workspace/workspace.h"
#include "engine/alpha_convert.h"
#include "engine/composite.h"
#include "engine/layer_ops.h"
#include "engine/selection.h"
#include "files/bmp_write.h"
#include "files/decoders/bmp.h"
#include "files/png_decode.h"
#include "files/png_encode.h"

namespace ivelorn {
namespace {

// Nothing in gives nothing out, so calls can be chained. Rectangles that only touch count as
// disjoint: 0..10 and 10..20 meet at x0 = x1 = 10, which yields no value.
std::optional<Rect> intersect(const std::optional<Rect>& a, const Rect& b) {
    if (!a) return std::nullopt;
    const Rect r{std::max(a->x0, b.x0), std::max(a->y0, b.y0), std::min(a->x1, b.x1),
                 std::min(a->y1, b.y1)};
    if (r.x0 >= r.x1 || r.y0 >= r.y1) return std::nullopt;
    return r;
}

std::vector<TileKey> keys_over(const Rect& r) {
    std::vector<TileKey> keys;
    // The end is exclusive, hence the - 1: a rectangle ending at 256 stops in tile 0, since 255 >>
    // 8 is 0. Needs a non-empty rectangle.
    for (int32_t ty = r.y0 >> TILE_SHIFT; ty <= (r.y1 - 1) >> TILE_SHIFT; ++ty) {
        for (int32_t tx = r.x0 >> TILE_SHIFT; tx <= (r.x1 - 1) >> TILE_SHIFT; ++tx) {
            keys.push_back({tx, ty});
        }
    }
    return keys;
}

// The visible picture of the current frame over the tiles meeting `r`, as premultiplied tiles.
// Each pixel goes through straight alpha and back, as the flattened picture does when it becomes
// a layer again, so that a merged copy gives the same bytes as a copy of the flattened layer.
TileMap<Tile> merged_tiles(const Document& flat, const Rect& r) {
    const std::vector<TileKey> keys = keys_over(r);
    const std::vector<PixelBytes> parts =
        composite_tiles(flat, keys, nullptr, frame_to_flatten(flat), false);
    TileMap<Tile> tiles;
    for (size_t i = 0; i < keys.size(); ++i) {
        const PixelBytes& part = parts[i];
        // A tile left out of the map reads as blank in tiles_image.
        if (part.empty()) continue;
        const TileKey k = keys[i];
        // Tiles at the right edge come back narrower, with rows packed tightly. On a canvas 600
        // wide, tile column 2 has 600 - 512 = 88 pixels per row, and the height follows from the
        // byte count. This needs keys inside the canvas, which the caller ensures by cutting the
        // rectangle first.
        const size_t cw = size_t(std::min<int64_t>(int64_t(flat.width) - int64_t(k.tx) * 256, 256));
        const size_t ch = part.size() / (cw * 4);
        // Starts at zero so that the part of an edge tile beyond the canvas stays transparent.
        Shared<Tile> tile = Shared<Tile>::zeroed();
        Tile& t = tile.make_mut();
        for (size_t y = 0; y < ch; ++y) {
            uint8_t* row = t.px.data() + y * 256 * 4;
            std::memcpy(row, part.data() + y * cw * 4, cw * 4);
            unpremultiply_pixels(row, cw);
            premultiply_pixels(row, cw);
        }
        tiles.emplace(k, std::move(tile));
    }
    return tiles;
}

// The straight picture of the tiles over `r`.
RgbaImage tiles_image(const TileMap<Tile>& tiles, const Rect& r) {
    const uint32_t w = uint32_t(r.x1 - r.x0), h = uint32_t(r.y1 - r.y0);
    RgbaImage img = RgbaImage::blank(w, h);
    for (int32_t y = r.y0; y < r.y1; ++y) {
        for (int32_t x = r.x0; x < r.x1;) {
            // Each run ends at a tile border, so one copy never crosses tiles: from 250 to 600 the
            // runs end at 256, 512 and 600.
            const int32_t end = std::min(r.x1, ((x >> TILE_SHIFT) + 1) << TILE_SHIFT);
            const auto it = tiles.find(TileKey{x >> TILE_SHIFT, y >> TILE_SHIFT});
            if (it != tiles.end()) {
                uint8_t* dst = img.pixel(uint32_t(x - r.x0), uint32_t(y - r.y0));
                std::memcpy(dst, it->second->px.data() + tile_index(x, y) * 4, size_t(end - x) * 4);
                unpremultiply_pixels(dst, size_t(end - x));
            }
            x = end;
        }
    }
    return img;
}

}  // namespace

std::optional<CopiedPicture> copied_picture(const Document& doc, bool merged) {
    const Rect canvas{0, 0, int32_t(doc.width), int32_t(doc.height)};
    TileMap<Tile> tiles;
    if (merged) {
        Document flat = document_clone(doc);
        // Dropped from the clone only; the mask below still reads the selection from doc, so
        // coverage is applied once.
        flat.selection.reset();
        flat.paper.reset();
        std::optional<Rect> r = intersect(content_bounds(std::nullopt, flat.layers), canvas);
        // Only limits which tiles are composited. Whole tiles come back, so the exact cut is left
        // to the mask.
        if (doc.selection && r) r = intersect(selection_bounds(*doc.selection), *r);
        if (!r) return std::nullopt;
        tiles = merged_tiles(flat, *r);
    } else {
        // Also covers a document with no layers.
        if (doc.active >= doc.layers.size()) return std::nullopt;
        tiles = doc.layers[doc.active].tiles;
    }
    if (doc.selection) tiles = split_layer_by_selection(tiles, *doc.selection).selected;
    // Measured after masking, which can clear outer pixels; layer content outside the canvas is
    // dropped here too.
    const std::optional<Rect> bounds = intersect(layer_content_bounds(tiles), canvas);
    if (!bounds) return std::nullopt;
    return CopiedPicture{*bounds, tiles_image(tiles, *bounds)};
}

Result<std::vector<platform::ClipboardFormat>> clipboard_formats(const RgbaImage& image) {
    Result<std::vector<uint8_t>> png = encode_png(image);
    // If either encoding fails, no format is offered at all.
    if (!png) return png.error();
    Result<std::vector<uint8_t>> bmp = encode_bmp_v5(image);
    if (!bmp) return bmp.error();
    std::vector<platform::ClipboardFormat> formats;
    formats.push_back({std::string(CLIPBOARD_PNG), std::move(*png)});
    formats.push_back({std::string(CLIPBOARD_BMP), std::move(*bmp)});
    return formats;
}

Result<RgbaImage> clipboard_picture(std::string_view mime, std::span<const uint8_t> bytes) {
    // This error stands for any other mime type.
    Result<RgbaImage> image = Error{"not an image", {}};
    if (mime == CLIPBOARD_PNG) {
        image = decode_png(bytes, PASTE_PICTURE_LIMIT);
    } else if (mime == CLIPBOARD_BMP) {
        // Programs offer a whole .bmp file; the bitmap follows its 14-byte file header.
        const bool file =
            bytes.size() >= BMP_FILE_HEADER_SIZE && bytes[0] == 'B' && bytes[1] == 'M';
        image = decode_dib(file ? bytes.subspan(BMP_FILE_HEADER_SIZE) : bytes, PASTE_PICTURE_LIMIT);
    }
    if (!image) return image;
    // Computed in 64 bits, because 65536 x 65536 would wrap to 0 in 32.
    const uint64_t needed = uint64_t{image->width} * image->height * 4;
    if (image->width == 0 || image->height == 0 || image->pixels.size() < needed) {
        return Error{"the picture is incomplete", {}};
    }
    return image;
}

std::array<int32_t, 2> paste_position(const std::optional<CopyOrigin>& origin, uint32_t canvas_w,
                                      uint32_t canvas_h, uint32_t w, uint32_t h) {
    if (origin && int64_t(origin->width) == int64_t(w) && int64_t(origin->height) == int64_t(h)) {
        return {origin->x, origin->y};
    }
    // Signed, since a picture larger than the canvas starts at a negative position: 301 wide on
    // 100 gives -201 / 2 = -100.
    const int64_t x = (int64_t(canvas_w) - int64_t(w)) / 2;
    const int64_t y = (int64_t(canvas_h) - int64_t(h)) / 2;
    return {int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
            int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))};
}

}  // namespace ivelorn
