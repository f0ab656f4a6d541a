// export_file:
// 1. road = export_road(path): the extension's row in formats.h.
// 2. Native: save_document.
// 3. Png, Jpeg, WebP: flatten the frame to flatten (Jpeg onto its paper, white without), encode
//    it straight into the temporary sibling of write_durably.
// 4. Gif: the frames of gif_frames, flattened one at a time while the encoder streams.
// 5. Psd: the layer records (a "Paper" layer first when there is paper), each layer's picture
//    made while its channels are written, clipping baked into the alpha.
// 6. Unsupported (no writer yet, or no row): "unsupported file type ." followed by the extension.
#include "files/export.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/alpha_convert.h"
#include "engine/composite.h"
#include "engine/parallel.h"
#include "files/byte_sink.h"
#include "files/durable_write.h"
#include "files/file_extension.h"
#include "files/formats.h"
#include "files/gif_write.h"
#include "files/jpeg_write.h"
#include "files/native_document.h"
#include "files/png_encode.h"
#include "files/psd_write.h"
#include "files/webp_write.h"

namespace ivelorn {
namespace {

constexpr Rgb JPEG_PAPER = {255, 255, 255};

Status export_png(const Document& doc, const std::filesystem::path& path) {
    std::vector<uint8_t> png;
    try {
        auto encoded = encode_png(flatten_document(doc, frame_to_flatten(doc)));
        if (!encoded) return encoded.error();
        png = std::move(*encoded);
    } catch (const std::bad_alloc&) {
        return Error{"out of memory", {}};
    }
    return write_file_replacing(path, png);
}

// Runs `encode` into a ByteSink on the temporary sibling; a failed write gives "write {path}"
// with the system's message, an encoder's failure its own message.
template <class F>
Status stream_replacing(const std::filesystem::path& path, F&& encode) {
    return write_durably(path, [&](int fd) -> Status {
        ByteSink out = ByteSink::to_file(fd);
        const Status s = encode(out);
        if (!out.status.ok()) return write_failure(path, out.status.error());
        if (!s) return s;
        if (Status f = out.finish(); !f) return write_failure(path, f.error());
        return {};
    });
}

Status export_jpeg(const Document& doc, const std::filesystem::path& path) {
    Document on_paper = document_clone(doc);
    if (!on_paper.paper) on_paper.paper = JPEG_PAPER;
    const RgbaImage flat = flatten_document(on_paper, frame_to_flatten(on_paper));
    return stream_replacing(path, [&](ByteSink& out) { return write_jpeg(flat, out); });
}

Status export_webp(const Document& doc, const std::filesystem::path& path) {
    // Refused before flattening a picture the format cannot hold.
    if (Status s = check_webp_size(doc.width, doc.height); !s) return s;
    const RgbaImage flat = flatten_document(doc, frame_to_flatten(doc));
    return stream_replacing(path, [&](ByteSink& out) { return write_webp(flat, out); });
}

Status export_gif(const Document& doc, const std::filesystem::path& path) {
    const GifFrames frames = gif_frames(doc);
    return stream_replacing(path, [&](ByteSink& out) {
        return write_gif(
            doc.width, doc.height, frames.layers.size(), frames.delay,
            [&](size_t i) { return flatten_document(doc, frames.layers[i]); }, out);
    });
}

// The straight picture of a layer's tiles at the canvas size, into `img` (its memory reused),
// tile rows on the pool. Like layer_to_image, without a fresh canvas-size allocation per layer.
void layer_into(const TileMap<Tile>& tiles, uint32_t width, uint32_t height, RgbaImage& img) {
    img.width = width;
    img.height = height;
    img.pixels.resize(size_t{width} * height * 4);
    const uint32_t tiles_y = (height + TILE_SIZE - 1) / TILE_SIZE;
    const uint32_t tiles_x = (width + TILE_SIZE - 1) / TILE_SIZE;
    parallel_for_each_index(tiles_y, [&](size_t ty) {
        for (uint32_t tx = 0; tx < tiles_x; ++tx) {
            const Tile* tile = tile_get(tiles, TileKey{int32_t(tx), int32_t(ty)});
            const uint32_t x0 = tx * TILE_SIZE, n = std::min<uint32_t>(TILE_SIZE, width - x0);
            const uint32_t y0 = uint32_t(ty) * TILE_SIZE;
            const uint32_t y1 = std::min<uint32_t>(y0 + TILE_SIZE, height);
            for (uint32_t y = y0; y < y1; ++y) {
                uint8_t* row = img.pixel(x0, y);
                if (!tile) {
                    std::memset(row, 0, size_t{n} * 4);
                    continue;
                }
                std::memcpy(row, &tile->px[tile_index(0, int32_t(y)) * 4], size_t{n} * 4);
                unpremultiply_pixels(row, n);
            }
        }
    });
}

// The layers of the PSD and how each picture is made: a "Paper" layer first when the document
// has paper, then every layer at the canvas size. A clipped layer's alpha is scaled by the alpha
// of the nearest unclipped layer below it (never "Paper"); the pictures are made in order, so
// only that base's alpha plane is kept between calls.
PsdWriteDocument psd_document(const Document& doc) {
    PsdWriteDocument psd;
    psd.width = doc.width;
    psd.height = doc.height;
    const size_t first = doc.paper ? 1 : 0;
    if (doc.paper) psd.layers.push_back(PsdWriteLayer{"Paper", 0, 0, doc.width, doc.height});
    for (const Layer& l : doc.layers) {
        psd.layers.push_back(
            PsdWriteLayer{l.name, 0, 0, doc.width, doc.height, l.opacity, l.visible, l.blend});
    }
    auto base_alpha = std::make_shared<std::vector<uint8_t>>();
    psd.image_of = [&doc, first, base_alpha](size_t i, RgbaImage& img) {
        if (i < first) {
            img = RgbaImage::blank(doc.width, doc.height);
            for (size_t p = 0; p < img.pixels.size(); p += 4) {
                img.pixels[p] = doc.paper->r;
                img.pixels[p + 1] = doc.paper->g;
                img.pixels[p + 2] = doc.paper->b;
                img.pixels[p + 3] = 255;
            }
            return;
        }
        const size_t index = i - first;
        const Layer& layer = doc.layers[index];
        layer_into(layer.tiles, doc.width, doc.height, img);
        const size_t n = img.pixels.size() / 4;
        if (!layer.clip) {
            const bool next_clipped = index + 1 < doc.layers.size() && doc.layers[index + 1].clip;
            base_alpha->clear();
            if (next_clipped) {
                base_alpha->resize(n);
                for (size_t p = 0; p < n; ++p) (*base_alpha)[p] = img.pixels[p * 4 + 3];
            }
            return;
        }
        // Empty below the first unclipped layer: such a clipped layer stays as it is.
        for (size_t p = 0; p < base_alpha->size(); ++p) {
            uint8_t& a = img.pixels[p * 4 + 3];
            a = uint8_t((uint32_t{(*base_alpha)[p]} * a + 127) / 255);
        }
    };
    return psd;
}

}  // namespace

Status write_file_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    return write_durably(path, [&](int fd) -> Status {
        if (Status s = write_fully(fd, bytes.data(), bytes.size()); !s)
            return write_failure(path, s.error());
        return {};
    });
}

Status export_file(const Document& doc, const std::filesystem::path& path) {
    // A canvas-size picture that does not fit in memory fails the export, not the program.
    try {
        switch (export_road(path)) {
            case ExportRoad::Native:
                return save_document(doc, path);
            case ExportRoad::Png:
                return export_png(doc, path);
            case ExportRoad::Jpeg:
                return export_jpeg(doc, path);
            case ExportRoad::Gif:
                return export_gif(doc, path);
            case ExportRoad::WebP:
                return export_webp(doc, path);
            case ExportRoad::Psd:
                return write_psd(psd_document(doc), path);
            case ExportRoad::Unsupported:
                break;
        }
    } catch (const std::bad_alloc&) {
        return Error{"out of memory", {}};
    }
    return Error{"unsupported file type ." + file_extension_lower(path), {}};
}

}  // namespace ivelorn
