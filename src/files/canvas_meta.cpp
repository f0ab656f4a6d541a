/*
 * Converts a document to its Meta record and that record to and from JSON text. Saving runs
 * meta_from_document and then write_meta; opening runs read_meta. Both directions walk the same
 * field tables, which tie each key to one member, one reader and one writer. Nested values follow
 * the same path: META_FIELDS names read_layer_meta and write_layers, which go through LAYER_FIELDS
 * for each layer. The first error met while reading is returned up the chain, and no partly filled
 * record comes back.
 */
#include "files/canvas_meta.h"

#include <array>

#include "files/file_extension.h"
#include "files/record.h"

namespace ivelorn {

namespace {

// A name's position is the numeric value of its BlendMode, since the functions below cast between
// the two: "Multiply" at index 1 stands for the mode with value 1. Keep the order equal to the
// enum's. A missing name at the end would still compile and leave an empty string.
constexpr std::array<std::string_view, BLEND_MODE_COUNT> BLEND_NAMES = {
    "Normal",    "Multiply",  "Screen",    "Overlay",    "Darken",    "Lighten", "ColorDodge",
    "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion", "Add",
};

// A layer or onion opacity as saved: 0..1, NaN as 0.
float unit_opacity(float v) {
    // NaN fails the first comparison and so falls through to 0, which a plain clamp would not
    // ensure. 1.7 gives 1 and -0.2 gives 0.
    return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

// Two questions are asked of is_null: whether the read itself failed, then whether the value was
// null. A null is a success that holds an empty optional, not an error.
Result<std::optional<std::string>> read_optional_string(JsonReader& r) {
    auto is_null = r.read_null();
    if (!is_null) return is_null.error();
    if (*is_null) return std::optional<std::string>{};
    auto s = r.read_string();
    if (!s) return s.error();
    return std::optional<std::string>(std::move(*s));
}

void write_optional_string(JsonWriter& w, const std::optional<std::string>& s) {
    if (s) {
        w.value_string(*s);
    } else {
        // None becomes an explicit null, which read_optional_string turns back into none.
        w.value_null();
    }
}

void write_blend_mode(JsonWriter& w, BlendMode mode) {
    w.value_string(blend_mode_name(mode));
}

// None is written as null, a colour as three numbers in the order r, g, b: white is 255, 255, 255.
// read_paper takes them back by position, so the order must match there.
void write_paper(JsonWriter& w, const std::optional<Rgb>& paper) {
    if (!paper) {
        w.value_null();
        return;
    }
    w.begin_array();
    w.value_u64(paper->r);
    w.value_u64(paper->g);
    w.value_u64(paper->b);
    w.end_array();
}

using L = LayerMeta;
// A new layer property needs an entry here to be saved and read, and a line in meta_from_document
// to be filled from the document.
constexpr std::array LAYER_FIELDS = {
    field<&L::name, read_string, write_string>("name"),
    field<&L::opacity, read_f32, write_f32>("opacity"),
    field<&L::visible, read_bool, write_bool>("visible"),
    field<&L::blend, read_blend_mode, write_blend_mode>("blend"),
    field<&L::alpha_lock, read_bool, write_bool>("alpha_lock"),
    field<&L::clip, read_bool, write_bool>("clip"),
    field<&L::locked, read_bool, write_bool>("locked"),
    field<&L::reference, read_bool, write_bool>("reference"),
    field<&L::file, read_optional_string, write_optional_string>("file"),
};
constexpr auto LAYER_KEYS = record_keys(LAYER_FIELDS);

using A = Anim;
constexpr std::array ANIM_FIELDS = {
    field<&A::fps, read_u32, write_unsigned>("fps"),
    field<&A::onion, read_u32, write_unsigned>("onion"),
    field<&A::onion_opacity, read_f32, write_f32>("onion_opacity"),
    field<&A::background, read_bool, write_bool>("background"),
};
constexpr auto ANIM_KEYS = record_keys(ANIM_FIELDS);

void write_layers(JsonWriter& w, const std::vector<LayerMeta>& layers) {
    w.begin_array();
    for (const LayerMeta& l : layers) write_fields(w, LAYER_FIELDS, l);
    w.end_array();
}

// Only called for a drawing with a flip-book: the key is left out otherwise.
void write_anim(JsonWriter& w, const std::optional<Anim>& anim) {
    write_fields(w, ANIM_FIELDS, *anim);
}

using M = Meta;
// A missing paper still goes through write_paper and appears as null, while anim uses
// field_if_present, because write_anim dereferences its optional without a check.
constexpr std::array META_FIELDS = {
    field<&M::version, read_u32, write_unsigned>("version"),
    field<&M::width, read_u32, write_unsigned>("width"),
    field<&M::height, read_u32, write_unsigned>("height"),
    field<&M::paper, read_paper, write_paper>("paper"),
    field<&M::active, read_u64, write_unsigned>("active"),
    field<&M::layers, read_layer_meta, write_layers>("layers"),
    field_if_present<&M::anim, read_anim, write_anim>("anim"),
};
constexpr auto META_KEYS = record_keys(META_FIELDS);

Result<LayerMeta> read_one_layer(JsonReader& r) {
    static constexpr RecordShape SHAPE{"struct LayerMeta", LAYER_KEYS, 0b1111, 9,
                                       "struct LayerMeta with 9 elements"};
    LayerMeta l;
    if (Status s = read_fields(r, SHAPE, LAYER_FIELDS, l); !s) return s.error();
    // Read as saved: an opacity past 1 would otherwise punch holes through the paper.
    l.opacity = unit_opacity(l.opacity);
    return l;
}

}  // namespace

std::string_view blend_mode_name(BlendMode mode) {
    const auto i = static_cast<size_t>(mode);
    // A value beyond the table is named "Normal", the first entry, so the index never runs past
    // the array.
    return i < BLEND_NAMES.size() ? BLEND_NAMES[i] : BLEND_NAMES[0];
}

// Linear search by exact, case-sensitive comparison; the index of the match is the mode.
// "multiply" matches nothing and gives an error built from the name and the list of known ones.
Result<BlendMode> blend_mode_from_name(std::string_view name) {
    for (size_t i = 0; i < BLEND_NAMES.size(); ++i) {
        if (BLEND_NAMES[i] == name) return static_cast<BlendMode>(i);
    }
    return Error{unknown_variant_message(name, BLEND_NAMES), {}};
}

Result<BlendMode> read_blend_mode(JsonReader& r) {
    auto i = read_unit_variant(r, BLEND_NAMES);
    if (!i) return i.error();
    return static_cast<BlendMode>(*i);
}

Result<std::optional<Rgb>> read_paper(JsonReader& r) {
    static constexpr std::string_view EXPECTED = "an array of length 3";
    auto is_null = r.read_null();
    if (!is_null) return is_null.error();
    if (*is_null) return std::optional<Rgb>{};
    // Three values with 255 as the bound: this is what lets the casts to uint8_t below keep each
    // number unchanged.
    auto c = read_unsigned_array(r, 3, 255, "u8", EXPECTED);
    if (!c) return c.error();
    const auto& v = *c;
    return std::optional<Rgb>(
        Rgb{static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2])});
}

Result<std::vector<LayerMeta>> read_layer_meta(JsonReader& r) {
    if (Status s = r.begin_array("a sequence"); !s) return s.error();
    std::vector<LayerMeta> layers;
    for (;;) {
        // Three outcomes: a read error, no further element, or an element that read_one_layer must
        // consume before the next turn. A fault in a later layer discards the ones already
        // collected.
        auto more = r.next_element();
        if (!more) return more.error();
        if (!*more) break;
        auto l = read_one_layer(r);
        if (!l) return l.error();
        layers.push_back(std::move(*l));
    }
    if (Status s = r.end_array(); !s) return s.error();
    return layers;
}

Result<std::optional<Anim>> read_anim(JsonReader& r) {
    static constexpr RecordShape SHAPE{"struct Anim", ANIM_KEYS};
    auto is_null = r.read_null();
    if (!is_null) return is_null.error();
    if (*is_null) return std::optional<Anim>{};
    Anim a;
    // Set before read_fields, so any value the text does not overwrite keeps these numbers.
    a.fps = 12;
    a.onion = 1;
    a.onion_opacity = 0.3f;
    a.background = true;
    if (Status s = read_fields(r, SHAPE, ANIM_FIELDS, a); !s) return s.error();
    a.onion_opacity = unit_opacity(a.onion_opacity);
    return std::optional<Anim>(a);
}

Result<Meta> read_meta(std::string_view text) {
    // Checked before the parser is built, so strings such as layer names come only from valid
    // UTF-8.
    if (!is_valid_utf8(text)) return Error{"stream did not contain valid UTF-8", {}};
    static constexpr RecordShape SHAPE{"struct Meta", META_KEYS, 0b110111, 6,
                                       "struct Meta with 7 elements"};
    JsonReader r(text);
    Meta m;
    if (Status s = read_fields(r, SHAPE, META_FIELDS, m); !s) return s.error();
    // Asked once the record is complete; its error fails the read even though every field was
    // accepted.
    if (Status f = r.finish(); !f) return f.error();
    return m;
}

std::string layer_entry_name(size_t index) {
    return "layer-" + std::to_string(index) + ".png";
}

Meta meta_from_document(const Document& doc) {
    Meta m;
    m.version = 1;
    m.width = doc.width;
    m.height = doc.height;
    m.paper = doc.paper;
    m.active = doc.active;
    m.layers.reserve(doc.layers.size());
    for (size_t i = 0; i < doc.layers.size(); ++i) {
        const Layer& l = doc.layers[i];
        LayerMeta lm;
        lm.name = l.name;
        lm.opacity = unit_opacity(l.opacity);
        lm.visible = l.visible;
        lm.blend = l.blend;
        lm.alpha_lock = l.alpha_lock;
        lm.clip = l.clip;
        lm.locked = l.locked;
        lm.reference = l.reference;
        // The number is the layer's position in the document, not a count of files. With an empty
        // layer 0 and a painted layer 1, the only name is "layer-1.png"; whoever stores the pixels
        // must use the same index.
        if (!l.tiles.empty()) lm.file = layer_entry_name(i);
        m.layers.push_back(std::move(lm));
    }
    if (doc.anim) {
        // Works on a copy, as the document is const and keeps its own opacity.
        Anim a = *doc.anim;
        a.onion_opacity = unit_opacity(a.onion_opacity);
        m.anim = a;
    }
    return m;
}

std::string write_meta(const Meta& meta) {
    JsonWriter w;
    write_fields(w, META_FIELDS, meta);
    return w.take();
}

}  // namespace ivelorn
