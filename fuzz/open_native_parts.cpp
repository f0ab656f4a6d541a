// Opens native documents packed from fuzzed parts into a valid archive, so that the bytes reach
// canvas.json and the layer pictures instead of stopping at the archive's checksums: canvas.json
// is either fuzzed text or a record with fuzzed fields; each layer entry is a real PNG of fuzzed
// pixels, such a PNG with one byte changed, or fuzzed bytes; layers may name one entry together.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/canvas_meta.h"
#include "files/native_document.h"
#include "files/png_encode.h"
#include "files/zip_writer.h"

using namespace ivelorn;

namespace {

// Up to 40 x 40 pixels, so one picture takes at most 6400 bytes of the input. An encoder failure
// gives an empty vector, which callers must expect.
std::vector<uint8_t> fuzzed_png(FuzzedDataProvider& in) {
    const uint32_t w = in.ConsumeIntegralInRange<uint32_t>(1, 40);
    const uint32_t h = in.ConsumeIntegralInRange<uint32_t>(1, 40);
    std::vector<uint8_t> px = in.ConsumeBytes<uint8_t>(size_t{w} * h * 4);
    // ConsumeBytes returns fewer bytes than asked once the input runs out; the padding restores
    // the full w x h x 4 that the encoder is given.
    px.resize(size_t{w} * h * 4, 0x80);
    auto png = encode_png(w, h, px);
    return png ? std::move(*png) : std::vector<uint8_t>{};
}

std::vector<uint8_t> fuzzed_entry(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return fuzzed_png(in);
        case 1: {
            std::vector<uint8_t> png = fuzzed_png(in);
            // An empty picture has no byte to change, and size() - 1 would wrap round. The XOR
            // value starts at 1, so the chosen byte really changes.
            if (!png.empty())
                png[in.ConsumeIntegralInRange<size_t>(0, png.size() - 1)] ^=
                    in.ConsumeIntegralInRange<uint8_t>(1, 255);
            return png;
        }
        default:
            return in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 256));
    }
}

// Half the choices are raw text; the others go through write_meta, so the JSON is well formed
// while its values may be out of range, such as a zero width or an active index past the last
// layer.
std::string fuzzed_canvas_json(FuzzedDataProvider& in, size_t entries) {
    if (in.ConsumeBool()) return in.ConsumeRandomLengthString(1024);
    Meta m;
    m.width = in.ConsumeIntegralInRange<uint32_t>(0, 300);
    m.height = in.ConsumeIntegralInRange<uint32_t>(0, 300);
    if (in.ConsumeBool()) m.paper = Rgb{1, 2, 3};
    m.active = in.ConsumeIntegral<uint8_t>();
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < n; ++i) {
        LayerMeta l;
        l.name = in.ConsumeRandomLengthString(8);
        l.opacity = in.ConsumeFloatingPoint<float>();
        l.visible = in.ConsumeBool();
        l.blend = static_cast<BlendMode>(in.ConsumeIntegralInRange<int>(0, BLEND_MODE_COUNT - 1));
        l.clip = in.ConsumeBool();
        // With entries = 2, a pick of 0 or 1 names a packed entry, 2 gives a random name and 3
        // leaves the field at its default. Picks may repeat, so layers can share an entry.
        const size_t pick = in.ConsumeIntegralInRange<size_t>(0, entries + 1);
        if (pick < entries)
            l.file = layer_entry_name(pick);
        else if (pick == entries)
            l.file = in.ConsumeRandomLengthString(8);
        m.layers.push_back(std::move(l));
    }
    if (in.ConsumeBool()) m.anim = Anim{};
    return write_meta(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const size_t entries = in.ConsumeIntegralInRange<size_t>(0, 4);
    const std::string json = fuzzed_canvas_json(in, entries);
    std::vector<std::vector<uint8_t>> parts;
    for (size_t i = 0; i < entries; ++i) parts.push_back(fuzzed_entry(in));

    // The archive is written to an anonymous memory file, so runs leave nothing on disk and
    // closing the descriptor frees it.
    const int fd = ::memfd_create("archive", 0);
    if (fd < 0) return 0;
    ZipWriter zip(fd);
    bool written =
        zip.add_entry("canvas.json", {reinterpret_cast<const uint8_t*>(json.data()), json.size()},
                      ZipMethod::Deflated)
            .ok();
    // Stored keeps the entry bytes as they are; the first failed entry ends the loop and skips
    // finish().
    for (size_t i = 0; i < parts.size() && written; ++i)
        written = zip.add_entry(layer_entry_name(i), parts[i], ZipMethod::Stored).ok();
    written = written && zip.finish().ok();
    std::vector<uint8_t> archive;
    if (written) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        archive.resize(static_cast<size_t>(end));
        // A short or failed read empties the buffer, so a partial archive never reaches the
        // reader.
        if (::pread(fd, archive.data(), archive.size(), 0) != end) archive.clear();
    }
    ::close(fd);
    if (archive.empty()) return 0;

    auto doc = open_native_document_bytes(archive);
    if (doc.ok()) {
        if (doc->layers.empty() || doc->active >= doc->layers.size()) __builtin_trap();
        // Written as a negated range test so that a NaN opacity traps too; the record may hold any
        // finite float.
        for (const Layer& l : doc->layers)
            if (!(l.opacity >= 0.0f && l.opacity <= 1.0f)) __builtin_trap();
    }
    return 0;
}
