/*
 * Converts brushes to and from JSON through one table that ties each key to a member and its read
 * and write functions. Reading and writing share that table, so the keys written are the keys
 * looked for. The list reader takes elements one by one and returns the first error it meets, so a
 * partly read list is never handed out.
 */
#include "files/brush_list.h"

#include <array>

#include "files/record.h"

namespace ivelorn {

namespace {

using B = Brush;

// The stored keys in field order.
constexpr std::array BRUSH_FIELDS = {
    field<&B::name, read_string, write_string>("name"),
    field<&B::size, read_f32, write_f32>("size"),
    field<&B::opacity, read_f32, write_f32>("opacity"),
    field<&B::flow, read_f32, write_f32>("flow"),
    field<&B::hardness, read_f32, write_f32>("hardness"),
    field<&B::spacing, read_f32, write_f32>("spacing"),
    field<&B::size_pressure, read_f32, write_f32>("size_pressure"),
    field<&B::flow_pressure, read_f32, write_f32>("flow_pressure"),
    field<&B::streamline, read_f32, write_f32>("streamline"),
    field<&B::grain, read_f32, write_f32>("grain"),
    field<&B::buildup, read_bool, write_bool>("buildup"),
    field<&B::taper, read_f32, write_f32>("taper"),
    field<&B::roundness, read_f32, write_f32>("roundness"),
    field<&B::angle, read_f32, write_f32>("angle"),
    field<&B::scatter, read_f32, write_f32>("scatter"),
    field<&B::jitter, read_f32, write_f32>("jitter"),
};

// Derived from the table so the two cannot drift apart. Table order is part of the stored format:
// inserting a field in the middle would shift the values of brushes stored as arrays.
constexpr auto BRUSH_KEYS = record_keys(BRUSH_FIELDS);

Result<Brush> read_brush(JsonReader& r) {
    static constexpr RecordShape SHAPE{"struct Brush", BRUSH_KEYS};
    // Starts from the defaults, which remain for fields the input leaves out.
    Brush b;
    if (Status s = read_fields(r, SHAPE, BRUSH_FIELDS, b); !s) return s.error();
    return b;
}

}  // namespace

Result<std::vector<Brush>> read_brush_list(JsonReader& r) {
    if (Status s = r.begin_array("a sequence"); !s) return s.error();
    std::vector<Brush> list;
    for (;;) {
        // An error and the end of the array are separate outcomes: the outer test catches failure,
        // the inner value is false at the end. An empty array gives an empty list.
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
    write_fields(w, BRUSH_FIELDS, b);
}

}  // namespace ivelorn
