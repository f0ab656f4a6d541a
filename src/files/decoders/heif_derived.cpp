// 1. Walk the boxes to "meta" and read its item table: the primary item ("pitm"), each item's type
//    ("iinf"/"infe"), where its data lies ("iloc", in the file or in "idat") and what it is derived
//    from ("iref"/"dimg").
// 2. From the primary item down, add up the canvas of every grid ("grid") and overlay ("iovl"):
//    width x height from the first bytes of its data, once for each time it is used; then those
//    of any other derived item. Every derived item must be made of pictures that are there.
#include "files/decoders/heif_derived.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace ivelorn {
namespace {

// A bounded view of the file: reads past its end give 0 and set `failed`.
struct View {
    std::span<const uint8_t> b;
    uint64_t at = 0;
    uint64_t end = 0;
    bool failed = false;

    uint64_t be(int n) {
        if (at > end || uint64_t(n) > end - at) {
            failed = true;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | b[at++];
        return v;
    }
    std::string_view type4() {
        if (at > end || end - at < 4) {
            failed = true;
            return {};
        }
        at += 4;
        return {reinterpret_cast<const char*>(b.data() + at - 4), 4};
    }
};

struct Box {
    std::string_view type;
    uint64_t body = 0;  // where its content starts
    uint64_t end = 0;
};

// The boxes in [at, end) of the file, in order, as far as they can be read.
std::vector<Box> boxes(std::span<const uint8_t> b, uint64_t at, uint64_t end) {
    std::vector<Box> out;
    while (at < end && end - at >= 8) {
        View v{b, at, end};
        uint64_t size = v.be(4);
        const std::string_view type = v.type4();
        if (size == 1) size = v.be(8);
        if (size == 0) size = end - at;
        if (v.failed || size < v.at - at || size > end - at) break;
        out.push_back({type, v.at, at + size});
        at += size;
    }
    return out;
}

// Enough of an item's data for a grid's or an overlay's sides.
constexpr size_t DATA_HEAD = 32;

struct Item {
    std::string_view type;
    std::vector<uint8_t> data;     // the start of its data, its extents joined
    std::vector<uint32_t> inputs;  // "dimg" references, in order
};

using Items = std::map<uint32_t, Item>;

void read_infe(std::span<const uint8_t> b, const Box& box, Items& items) {
    View v{b, box.body, box.end};
    const uint64_t version = v.be(1);
    v.be(3);
    if (version < 2) return;
    const auto id = static_cast<uint32_t>(v.be(version == 2 ? 2 : 4));
    v.be(2);  // protection index
    const std::string_view type = v.type4();
    if (!v.failed) items[id].type = type;
}

// The start of each item's data, its extents joined, from the file (construction method 0) or
// from "idat" (1).
void read_iloc(std::span<const uint8_t> b, const Box& box, std::optional<Box> idat, Items& items) {
    View v{b, box.body, box.end};
    const uint64_t version = v.be(1);
    v.be(3);
    const uint64_t sizes = v.be(2);
    const int offset_size = int(sizes >> 12 & 15), length_size = int(sizes >> 8 & 15);
    const int base_size = int(sizes >> 4 & 15), index_size = version >= 1 ? int(sizes & 15) : 0;
    const uint64_t count = v.be(version < 2 ? 2 : 4);
    for (uint64_t i = 0; i < count && !v.failed; ++i) {
        const auto id = static_cast<uint32_t>(v.be(version < 2 ? 2 : 4));
        const uint64_t method = version >= 1 ? v.be(2) & 15 : 0;
        v.be(2);  // data reference index
        const uint64_t base = v.be(base_size);
        const uint64_t extents = v.be(2);
        for (uint64_t e = 0; e < extents && !v.failed; ++e) {
            v.be(index_size);
            const uint64_t offset = v.be(offset_size);
            const uint64_t length = v.be(length_size);
            std::vector<uint8_t>& data = items[id].data;
            if (v.failed || data.size() >= DATA_HEAD) continue;
            const std::span<const uint8_t> source =
                method == 0           ? b
                : method == 1 && idat ? b.subspan(idat->body, idat->end - idat->body)
                                      : std::span<const uint8_t>{};
            const uint64_t start = base + offset;
            if (start < base || start >= source.size()) continue;
            uint64_t n =
                length == 0 ? source.size() - start : std::min(length, source.size() - start);
            n = std::min<uint64_t>(n, DATA_HEAD - data.size());
            data.insert(data.end(), source.begin() + long(start), source.begin() + long(start + n));
        }
    }
}

void read_iref(std::span<const uint8_t> b, const Box& box, Items& items) {
    View head{b, box.body, box.end};
    const uint64_t version = head.be(1);
    head.be(3);
    if (head.failed) return;
    const int id_size = version == 0 ? 2 : 4;
    // The references one after the other, as libheif reads them: by what they hold, whatever the
    // size in each one's header says, up to the end of "iref", which cuts a list short.
    View v{b, head.at, box.end};
    while (v.at < v.end && !v.failed) {
        const bool large = v.be(4) == 1;
        const std::string_view type = v.type4();
        if (large) v.be(8);
        if (type == "uuid") v.at += 16;
        const auto from = static_cast<uint32_t>(v.be(id_size));
        const uint64_t count = v.be(2);
        for (uint64_t i = 0; i < count && !v.failed && v.at < v.end; ++i) {
            const auto to = static_cast<uint32_t>(v.be(id_size));
            if (!v.failed && type == "dimg") items[from].inputs.push_back(to);
        }
    }
}

// The canvas size in a grid's or an overlay's data: a version byte, a flags byte, then the rows
// and columns of a grid or the fill colour of an overlay (four 16-bit channels), then the sides,
// 16-bit or with flag 1 32-bit.
std::optional<uint64_t> canvas_pixels(const Item& item) {
    View v{item.data, 0, item.data.size()};
    v.be(1);  // version
    const bool large = (v.be(1) & 1) != 0;
    v.be(item.type == "grid" ? 2 : 8);
    const uint64_t w = v.be(large ? 4 : 2), h = v.be(large ? 4 : 2);
    if (v.failed) return std::nullopt;
    return w * h;
}

bool is_derived(std::string_view type) {
    return type == "grid" || type == "iovl" || type == "iden";
}

// What a derived picture may be made of: libheif stops the program on anything else.
bool is_picture(const Items& items, uint32_t id) {
    const auto it = items.find(id);
    if (it == items.end()) return false;
    const std::string_view type = it->second.type;
    return type == "hvc1" || type == "av01" || is_derived(type);
}

// The canvases built for `id` and everything derived below it, each derived item's own total
// worked out once.
struct Costs {
    const Items& items;
    std::map<uint32_t, uint64_t> done;
    std::set<uint32_t> open;

    Result<uint64_t> of(uint32_t id) {
        const auto it = items.find(id);
        if (it == items.end() || !is_derived(it->second.type)) return uint64_t{0};
        if (const auto d = done.find(id); d != done.end()) return d->second;
        if (!open.insert(id).second) return Error{"HEIF picture built from itself", {}};
        uint64_t total = canvas_pixels(it->second).value_or(0);
        for (const uint32_t input : it->second.inputs) {
            if (!is_picture(items, input))
                return Error{"HEIF picture built from a picture that is not there", {}};
            Result<uint64_t> below = of(input);
            if (!below) return below.error();
            // Saturating: past any limit is past it.
            total = *below > UINT64_MAX - total ? UINT64_MAX : total + *below;
        }
        open.erase(id);
        done[id] = total;
        return total;
    }
};

}  // namespace

Result<uint64_t> heif_derived_pixels(std::span<const uint8_t> file) {
    std::optional<Box> meta;
    // The first "meta" box, as libheif takes it.
    for (const Box& box : boxes(file, 0, file.size())) {
        if (box.type != "meta") continue;
        meta = box;
        break;
    }
    if (!meta || meta->end - meta->body < 4) return uint64_t{0};
    const std::vector<Box> parts = boxes(file, meta->body + 4, meta->end);  // after version, flags
    std::optional<uint32_t> primary;
    std::optional<Box> idat;
    for (const Box& box : parts) {
        if (box.type == "idat") idat = box;
        if (box.type == "pitm") {
            View v{file, box.body, box.end};
            const uint64_t version = v.be(1);
            v.be(3);
            const auto id = static_cast<uint32_t>(v.be(version == 0 ? 2 : 4));
            if (!v.failed) primary = id;
        }
    }
    if (!primary) return uint64_t{0};
    Items items;
    for (const Box& box : parts) {
        if (box.type == "iinf") {
            View v{file, box.body, box.end};
            const uint64_t version = v.be(1);
            v.be(3);
            v.be(version == 0 ? 2 : 4);  // entry count: the boxes say it again
            if (v.failed) continue;
            for (const Box& infe : boxes(file, v.at, box.end))
                if (infe.type == "infe") read_infe(file, infe, items);
        }
        if (box.type == "iloc") read_iloc(file, box, idat, items);
        if (box.type == "iref") read_iref(file, box, items);
    }
    // The primary picture first, then every other grid or overlay not counted yet: libheif reads
    // the references more leniently than the boxes allow, so a derived picture that seems unused
    // is counted as used once.
    Costs costs{items, {}, {}};
    uint64_t total = 0;
    std::vector<uint32_t> order = {*primary};
    for (const auto& [id, item] : items) order.push_back(id);
    for (const uint32_t id : order) {
        if (costs.done.contains(id)) continue;
        Result<uint64_t> pixels = costs.of(id);
        if (!pixels) return pixels.error();
        total = *pixels > UINT64_MAX - total ? UINT64_MAX : total + *pixels;
    }
    return total;
}

}  // namespace ivelorn
