// Saving a native document:
// 1. Encode everything in memory first: the layer PNGs (in parallel on the pool), canvas.json
//    and the preview. Nothing on disk is touched when any of it fails.
// 2. Write them through write_durably (durable_write.h) into a temporary sibling whose name is
//    private to this save, in their fixed order: canvas.json (deflated, level 6),
//    "layer-{i}.png" for each layer with tiles (stored), preview.png (stored); then the central
//    directory. A failed write, the final rename included, removes the temporary file and
//    leaves the target as it was. Before it starts, write_durably removes the temporaries that
//    killed programs left beside the target.
//
// Opening a native document:
// 1. Open the archive and find "canvas.json"; failing that it is not one of ours.
// 2. Read it (bounded, CRC-checked), check UTF-8, parse the Meta record.
// 3. Build one layer per record with fresh ids from 2 upward; decode each layer's PNG entry row
//    by row into its tiles, each entry once however many layers name it, within a memory budget
//    checked before every read and decode. An entry is read only after the chunks at its start
//    prove sound, and no further than its archive size and the most a PNG of its declared
//    picture size can need.
// 4. Clamp the active index; take paper and flip-book settings.
#include "files/native_document.h"

#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/alpha_convert.h"
#include "engine/composite.h"
#include "engine/parallel.h"
#include "files/canvas_meta.h"
#include "files/decoders/declared_size.h"
#include "files/durable_write.h"
#include "files/file_extension.h"
#include "files/png_decode.h"
#include "files/png_encode.h"
#include "files/thumbnail.h"
#include "files/zip_reader.h"
#include "files/zip_writer.h"
#include "os/memory.h"

namespace ivelorn {

namespace {

std::span<const uint8_t> as_bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Writes every entry and the directory into the open temporary file.
Status write_archive(int fd, std::string_view canvas_json,
                     const std::vector<std::optional<std::vector<uint8_t>>>& layers,
                     std::span<const uint8_t> preview) {
    ZipWriter zip(fd);
    if (Status s = zip.add_entry("canvas.json", as_bytes(canvas_json), ZipMethod::Deflated, 6); !s)
        return s;
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!layers[i]) continue;
        if (Status s = zip.add_entry(layer_entry_name(i), *layers[i], ZipMethod::Stored); !s)
            return s;
    }
    if (Status s = zip.add_entry("preview.png", preview, ZipMethod::Stored); !s) return s;
    return zip.finish();
}

// Copies canvas rows [y0, y0 + rows) of a band of straight RGBA (band width `bw` pixels, already
// cut to the canvas) into the layer's tiles, premultiplied. Only tiles with a visible pixel are
// created, as set_layer_from_image does.
void place_band(Layer& layer, const uint8_t* band, uint32_t bw, uint32_t y0, uint32_t rows) {
    const int32_t ty = static_cast<int32_t>(y0 >> TILE_SHIFT);
    for (uint32_t x0 = 0; x0 < bw; x0 += TILE_SIZE) {
        const uint32_t cw = std::min<uint32_t>(TILE_SIZE, bw - x0);
        bool visible = false;
        for (uint32_t r = 0; r < rows && !visible; ++r) {
            const uint8_t* p = band + (size_t{r} * bw + x0) * 4;
            for (uint32_t c = 0; c < cw; ++c)
                if (p[c * 4 + 3] != 0) {
                    visible = true;
                    break;
                }
        }
        if (!visible) continue;
        Tile& t = layer_tile_mut(layer, static_cast<int32_t>(x0 >> TILE_SHIFT), ty);
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* dst = &t.px[tile_index(0, static_cast<int32_t>(y0 + r)) * 4];
            std::memcpy(dst, band + (size_t{r} * bw + x0) * 4, size_t{cw} * 4);
            premultiply_pixels(dst, cw);
        }
    }
}

// Decodes a layer's PNG into the layer's tiles, placed at the top-left corner; whatever lies
// outside the canvas is dropped. Rows go through a band of one tile row, so even the largest
// canvas needs no full-size picture in memory.
Status load_layer_picture(const Document& doc, Layer& layer, std::span<const uint8_t> png) {
    uint32_t bw = 0;
    std::vector<uint8_t> band;
    uint32_t band_y0 = 0, band_rows = 0;
    auto flush = [&] {
        if (band_rows) place_band(layer, band.data(), bw, band_y0, band_rows);
        band_y0 += band_rows;
        band_rows = 0;
    };
    Status s = decode_png_rows(
        png, LAYER_PICTURE_LIMIT,
        [&](uint32_t w, uint32_t) {
            bw = std::min(w, doc.width);
            band.resize(size_t{bw} * 4 * TILE_SIZE);
            return Status{};
        },
        [&](uint32_t y, const uint8_t* row) {
            if (y >= doc.height) return;
            std::memcpy(band.data() + size_t{band_rows} * bw * 4, row, size_t{bw} * 4);
            if (++band_rows == TILE_SIZE) flush();
        });
    if (!s) return s;
    flush();
    return {};
}

// The PNG of a layer exactly as encode_png(layer_to_image(...)) gives it, with the rows made one
// at a time from the tiles: no canvas-size picture is ever built.
Result<std::vector<uint8_t>> encode_layer_png(uint32_t width, uint32_t height,
                                              const TileMap<Tile>& tiles) {
    const size_t stride = size_t{width} * 4;
    const int32_t cols = tile_cols(width);
    std::vector<uint8_t> rows(stride * 2);
    std::vector<const Tile*> band(static_cast<size_t>(cols), nullptr);
    return encode_png_rows(width, height, [&](uint32_t y) -> const uint8_t* {
        const int32_t ty = static_cast<int32_t>(y >> TILE_SHIFT);
        if ((y & (TILE_SIZE - 1)) == 0)
            for (int32_t tx = 0; tx < cols; ++tx)
                band[static_cast<size_t>(tx)] = tile_get(tiles, {tx, ty});
        uint8_t* row = rows.data() + (y & 1) * stride;
        for (int32_t tx = 0; tx < cols; ++tx) {
            const size_t x0 = size_t(tx) * TILE_SIZE;
            const size_t n = std::min<size_t>(TILE_SIZE, width - x0);
            uint8_t* dst = row + x0 * 4;
            if (const Tile* t = band[static_cast<size_t>(tx)]) {
                std::memcpy(dst, &t->px[tile_index(0, static_cast<int32_t>(y)) * 4], n * 4);
                unpremultiply_pixels(dst, n);
            } else {
                std::memset(dst, 0, n * 4);
            }
        }
        return row;
    });
}

// Memory an open may spend on the layer pictures: an entry's bytes while it is read and decoded,
// and the tiles it may become. Taken before a read and its decode, given back as bytes are freed.
struct MemoryBudget {
    uint64_t left = 0;
    bool take(uint64_t n) {
        if (n > left) return false;
        left -= n;
        return true;
    }
    void give(uint64_t n) { left += n; }
};

// The most tile memory a w x h picture can become on the canvas: what lies outside is dropped.
uint64_t tiles_bound(const Document& doc, uint32_t w, uint32_t h) {
    const uint32_t cw = std::min(w, doc.width), ch = std::min(h, doc.height);
    return uint64_t(tile_cols(cw)) * uint64_t(tile_rows(ch)) * sizeof(Tile);
}

// How much of an entry is read first, to find its size and any damage at its start.
constexpr size_t PNG_PREFIX_BYTES = 4096;

// One entry to decode, into the first layer that names it.
struct LayerPicture {
    size_t layer = 0;
    std::vector<uint8_t> png;
    uint64_t taken = 0;  // from the budget
    std::optional<Error> error;
};

// The decoder's words for a layer picture, with the entry named.
Error picture_error(const std::string& entry, const Error& e) {
    if (e.message == "Memory limit exceeded") return e;
    return Error{entry + " is a damaged PNG image: " + e.message, {}};
}

// Reads the next entries of `firsts` from `next` on, as many as the pool and the budget allow;
// the first fault stops the batch and is returned beside what was read before it.
std::vector<LayerPicture> read_batch(const ZipReader& zip, const std::vector<LayerMeta>& layers,
                                     const Document& doc, const std::vector<size_t>& firsts,
                                     size_t& next, MemoryBudget& budget,
                                     std::optional<Error>& fault) {
    const size_t threads =
        static_cast<size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
    std::vector<LayerPicture> batch;
    while (next < firsts.size() && batch.size() < threads) {
        const size_t i = firsts[next];
        const std::string& name = *layers[i].file;
        auto index = zip.find(name);
        if (!index) {
            fault = index.error();
            break;
        }
        auto head = zip.read_prefix(*index, PNG_PREFIX_BYTES);
        if (!head) {
            fault = head.error();
            break;
        }
        const auto size = png_declared_size(*head);
        if (!size) {
            fault = Error{name + " is not a PNG image", {}};
            break;
        }
        // Damage at the start shows before the whole entry is inflated.
        if (Status s = check_png_chunks(*head); !s) {
            fault = picture_error(name, s.error());
            break;
        }
        // The read stops at the size the archive declares and at the most a PNG of the size its
        // header declares can need, so a lying header costs no more than it declared.
        const uint64_t declared = zip.declared_size(*index).value_or(LAYER_ENTRY_LIMIT);
        const uint64_t picture = png_size_bound(size->width, size->height);
        const uint64_t entry_cap = std::min({declared, picture, LAYER_ENTRY_LIMIT});
        const uint64_t cost = entry_cap + tiles_bound(doc, size->width, size->height);
        if (!budget.take(cost)) {
            // Alone it may still fit once the pictures before it are decoded and freed.
            if (batch.empty()) fault = Error{"Memory limit exceeded", {}};
            break;
        }
        auto png = zip.read(*index, entry_cap);
        if (!png) {
            budget.give(cost);
            fault = png.error();
            // Past a cap of the entry's own making, the entry is at fault, not memory.
            if (fault->message == "Memory limit exceeded" && entry_cap == picture)
                fault = picture_error(name, Error{"more data than its size needs", {}});
            else if (fault->message == "Memory limit exceeded" && entry_cap == declared)
                fault = Error{name + " is longer than the archive says", {}};
            break;
        }
        batch.push_back(LayerPicture{i, std::move(*png), cost, std::nullopt});
        ++next;
    }
    return batch;
}

// Decodes every layer picture into its layer. An entry named by several layers is decoded once
// and its tiles shared, so such a file costs one layer of memory. Pictures are decoded in
// parallel batches bounded by the pool and by the memory budget; the error reported is the one of
// the lowest layer, as if the layers were read strictly in order.
Status read_layer_pictures(const ZipReader& zip, const std::vector<LayerMeta>& layers,
                           Document& doc) {
    constexpr size_t NONE = ~size_t{0};
    std::vector<size_t> source(layers.size(), NONE);
    std::vector<size_t> firsts;
    {
        std::unordered_map<std::string_view, size_t> first_of;
        for (size_t i = 0; i < layers.size(); ++i) {
            if (!layers[i].file) continue;
            const auto [it, fresh] = first_of.emplace(*layers[i].file, i);
            source[i] = it->second;
            if (fresh) firsts.push_back(i);
        }
    }
    // A quarter stays for everything else the program holds and for the decoders' own buffers.
    MemoryBudget budget{os::memory_available_bytes() / 4 * 3};
    size_t next = 0;
    while (next < firsts.size()) {
        std::optional<Error> fault;
        std::vector<LayerPicture> batch = read_batch(zip, layers, doc, firsts, next, budget, fault);
        parallel_for_each_index(batch.size(), [&](size_t k) {
            LayerPicture& p = batch[k];
            try {
                if (Status s = load_layer_picture(doc, doc.layers[p.layer], p.png); !s)
                    p.error = picture_error(*layers[p.layer].file, s.error());
            } catch (const std::bad_alloc&) {
                p.error = Error{"Memory limit exceeded", {}};
            }
            p.png = std::vector<uint8_t>{};
        });
        for (LayerPicture& p : batch) {
            if (p.error) return *p.error;
            budget.give(p.taken);
            (void)budget.take(doc.layers[p.layer].tiles.size() * sizeof(Tile));
        }
        if (fault) return *fault;
    }
    for (size_t i = 0; i < layers.size(); ++i)
        if (source[i] != NONE && source[i] != i) doc.layers[i].tiles = doc.layers[source[i]].tiles;
    return {};
}

Result<Document> read_native(const ZipReader& zip) {
    auto meta_index = zip.find("canvas.json");
    if (!meta_index) return meta_index.error().wrap("not an Ivelorn file");
    auto meta_bytes = zip.read(*meta_index, CANVAS_JSON_LIMIT);
    if (!meta_bytes) return meta_bytes.error();
    const std::string_view text(reinterpret_cast<const char*>(meta_bytes->data()),
                                meta_bytes->size());
    if (!is_valid_utf8(text)) return Error{"stream did not contain valid UTF-8", {}};
    auto meta = read_meta(text);
    if (!meta) return meta.error();
    meta_bytes = std::vector<uint8_t>{};
    if (meta->layers.empty()) return Error{"the file has no layers", {}};

    Document doc = document_new(meta->width, meta->height);
    doc.layers.clear();
    doc.next_layer_id = 2;
    doc.layers.reserve(meta->layers.size());
    for (const LayerMeta& lm : meta->layers) {
        Layer layer = layer_new(doc.next_layer_id++, lm.name);
        layer.opacity = lm.opacity;
        layer.visible = lm.visible;
        layer.alpha_lock = lm.alpha_lock;
        layer.clip = lm.clip;
        layer.locked = lm.locked;
        layer.reference = lm.reference;
        layer.blend = lm.blend;
        doc.layers.push_back(std::move(layer));
    }
    if (Status s = read_layer_pictures(zip, meta->layers, doc); !s) return s.error();
    doc.active = static_cast<size_t>(std::min<uint64_t>(meta->active, doc.layers.size() - 1));
    doc.paper = meta->paper;
    doc.anim = meta->anim;
    return doc;
}

// read_native with running out of memory as an error like any other.
Result<Document> read_native_guarded(const ZipReader& zip) {
    try {
        return read_native(zip);
    } catch (const std::bad_alloc&) {
        return Error{"Memory limit exceeded", {}};
    }
}

}  // namespace

Result<std::vector<std::optional<std::vector<uint8_t>>>> encode_layers_png(const Document& doc) {
    std::vector<std::optional<std::vector<uint8_t>>> out(doc.layers.size());
    std::atomic<bool> failed{false};
    std::mutex first_mutex;
    std::optional<Error> first;
    auto record = [&](Error e) {
        std::lock_guard lock(first_mutex);
        if (!first) first = std::move(e);
        failed.store(true, std::memory_order_relaxed);
    };
    parallel_for_each_index(doc.layers.size(), [&](size_t i) {
        // Tasks not yet started when an error is recorded are skipped.
        if (failed.load(std::memory_order_relaxed)) return;
        const Layer& layer = doc.layers[i];
        if (layer.tiles.empty()) return;
        try {
            auto png = encode_layer_png(doc.width, doc.height, layer.tiles);
            if (!png) return record(png.error());
            out[i] = std::move(*png);
        } catch (const std::bad_alloc&) {
            record(Error{"out of memory", {}});
        } catch (...) {
            record(Error{"cannot encode a layer", {}});
        }
    });
    if (first) return *first;
    return out;
}

Result<std::vector<uint8_t>> encode_preview_png(const Document& doc) {
    const RgbaImage full = flatten_document(doc, frame_to_flatten(doc));
    const Size2 size = preview_size(doc.width, doc.height);
    return encode_png(thumbnail_box(full, size.width, size.height));
}

Status save_document(const Document& doc, const std::filesystem::path& path) {
    std::string canvas_json;
    std::vector<std::optional<std::vector<uint8_t>>> layers;
    std::vector<uint8_t> preview;
    try {
        auto encoded = encode_layers_png(doc);
        if (!encoded) return encoded.error();
        layers = std::move(*encoded);
        Meta meta = meta_from_document(doc);
        for (size_t i = 0; i < meta.layers.size() && i < layers.size(); ++i)
            meta.layers[i].file =
                layers[i] ? std::optional<std::string>(layer_entry_name(i)) : std::nullopt;
        canvas_json = write_meta(meta);
        auto p = encode_preview_png(doc);
        if (!p) return p.error();
        preview = std::move(*p);
    } catch (const std::bad_alloc&) {
        return Error{"out of memory", {}};
    }

    // Everything the archive writer meets is a failure to write the user's file.
    return write_durably(path, [&](int fd) -> Status {
        if (Status s = write_archive(fd, canvas_json, layers, preview); !s)
            return write_failure(path, s.error());
        return {};
    });
}

Result<Document> open_native_document(const std::filesystem::path& path) {
    auto zip = ZipReader::open_file(path);
    if (!zip) return zip.error();
    return read_native_guarded(*zip);
}

Result<Document> open_native_document_bytes(std::span<const uint8_t> bytes) {
    auto zip = ZipReader::open_memory(bytes);
    if (!zip) return zip.error();
    return read_native_guarded(*zip);
}

}  // namespace ivelorn
