#include "files/brush_list.h"

#include <array>
#include <string_view>

namespace ivelorn {

namespace {

constexpr std::array<std::string_view, 16> BRUSH_KEYS = {
    "name",          "size",          "opacity",    "flow",  "hardness", "spacing",
    "size_pressure", "flow_pressure", "streamline", "grain", "buildup",  "taper",
    "roundness",     "angle",         "scatter",    "jitter"};

// The float fields in key order, the name (0) and buildup (10) being the others.
float* float_field(Brush& b, size_t i) {
    switch (i) {
        case 1:
            return &b.size;
        case 2:
            return &b.opacity;
        case 3:
            return &b.flow;
        case 4:
            return &b.hardness;
        case 5:
            return &b.spacing;
        case 6:
            return &b.size_pressure;
        case 7:
            return &b.flow_pressure;
        case 8:
            return &b.streamline;
        case 9:
            return &b.grain;
        case 11:
            return &b.taper;
        case 12:
            return &b.roundness;
        case 13:
            return &b.angle;
        case 14:
            return &b.scatter;
        case 15:
            return &b.jitter;
        default:
            return nullptr;
    }
}

Result<Brush> read_brush(JsonReader& r) {
    static constexpr RecordShape SHAPE{"struct Brush", BRUSH_KEYS};
    Brush b;
    Status s = read_record(r, SHAPE, [&](size_t i) -> Status {
        if (i == 0) {
            auto v = r.read_string();
            if (!v) return v.error();
            b.name = std::move(*v);
        } else if (i == 10) {
            auto v = r.read_bool();
            if (!v) return v.error();
            b.buildup = *v;
        } else {
            auto v = r.read_f32();
            if (!v) return v.error();
            *float_field(b, i) = *v;
        }
        return {};
    });
    if (!s) return s.error();
    return b;
}

}  // namespace

Result<std::vector<Brush>> read_brush_list(JsonReader& r) {
    if (Status s = r.begin_array("a sequence"); !s) return s.error();
    std::vector<Brush> list;
    for (;;) {
        auto more = r.next_element();
        if (!more) return more.error();
        if (!*more) break;
        auto b = read_brush(r);
        if (!b) return b.error();
        list.push_back(std::move(*b));
    }
    if (Status s = r.end_array(); !s) return s.error();
    return list;
}

void write_brush(JsonWriter& w, const Brush& b) {
    Brush copy = b;
    w.begin_object();
    w.key(BRUSH_KEYS[0]);
    w.value_string(b.name);
    for (size_t i = 1; i < BRUSH_KEYS.size(); ++i) {
        w.key(BRUSH_KEYS[i]);
        if (i == 10) {
            w.value_bool(b.buildup);
        } else {
            w.value_f32(*float_field(copy, i));
        }
    }
    w.end_object();
}

}  // namespace ivelorn
