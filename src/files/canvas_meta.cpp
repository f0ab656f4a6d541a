#include "files/canvas_meta.h"

#include <array>

#include "files/file_extension.h"

namespace ivelorn {

namespace {

constexpr std::array<std::string_view, BLEND_MODE_COUNT> BLEND_NAMES = {
    "Normal",    "Multiply",  "Screen",    "Overlay",    "Darken",    "Lighten", "ColorDodge",
    "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion", "Add",
};

constexpr std::array<std::string_view, 7> META_KEYS = {"version", "width",  "height", "paper",
                                                       "active",  "layers", "anim"};
constexpr std::array<std::string_view, 9> LAYER_KEYS = {
    "name", "opacity", "visible", "blend", "alpha_lock", "clip", "locked", "reference", "file"};
constexpr std::array<std::string_view, 4> ANIM_KEYS = {"fps", "onion", "onion_opacity",
                                                       "background"};

constexpr uint64_t U32_MAX = 0xFFFF'FFFFu;
constexpr uint64_t U64_MAX = ~uint64_t{0};

// A layer or onion opacity as saved: 0..1, NaN as 0.
float unit_opacity(float v) {
    return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

template <class T, class U>
Status assign(Result<U> r, T& field) {
    if (!r) return r.error();
    field = static_cast<T>(std::move(*r));
    return {};
}

Result<std::optional<std::string>> read_optional_string(JsonReader& r) {
    auto is_null = r.read_null();
    if (!is_null) return is_null.error();
    if (*is_null) return std::optional<std::string>{};
    auto s = r.read_string();
    if (!s) return s.error();
    return std::optional<std::string>(std::move(*s));
}

Result<LayerMeta> read_one_layer(JsonReader& r) {
    static constexpr RecordShape SHAPE{"struct LayerMeta", LAYER_KEYS, 0b1111, 9,
                                       "struct LayerMeta with 9 elements"};
    LayerMeta l;
    Status s = read_record(r, SHAPE, [&](size_t i) -> Status {
        switch (i) {
            case 0:
                return assign(r.read_string(), l.name);
            case 1:
                return assign(r.read_f32(), l.opacity);
            case 2:
                return assign(r.read_bool(), l.visible);
            case 3:
                return assign(read_blend_mode(r), l.blend);
            case 4:
                return assign(r.read_bool(), l.alpha_lock);
            case 5:
                return assign(r.read_bool(), l.clip);
            case 6:
                return assign(r.read_bool(), l.locked);
            case 7:
                return assign(r.read_bool(), l.reference);
            default:
                return assign(read_optional_string(r), l.file);
        }
    });
    if (!s) return s.error();
    // Read as saved: an opacity past 1 would otherwise punch holes through the paper.
    l.opacity = unit_opacity(l.opacity);
    return l;
}

}  // namespace

std::string_view blend_mode_name(BlendMode mode) {
    const auto i = static_cast<size_t>(mode);
    return i < BLEND_NAMES.size() ? BLEND_NAMES[i] : BLEND_NAMES[0];
}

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
    a.fps = 12;
    a.onion = 1;
    a.onion_opacity = 0.3f;
    a.background = true;
    Status s = read_record(r, SHAPE, [&](size_t i) -> Status {
        switch (i) {
            case 0:
                return assign(r.read_unsigned(U32_MAX, "u32"), a.fps);
            case 1:
                return assign(r.read_unsigned(U32_MAX, "u32"), a.onion);
            case 2:
                return assign(r.read_f32(), a.onion_opacity);
            default:
                return assign(r.read_bool(), a.background);
        }
    });
    if (!s) return s.error();
    a.onion_opacity = unit_opacity(a.onion_opacity);
    return std::optional<Anim>(a);
}

Result<Meta> read_meta(std::string_view text) {
    if (!is_valid_utf8(text)) return Error{"stream did not contain valid UTF-8", {}};
    static constexpr RecordShape SHAPE{"struct Meta", META_KEYS, 0b110111, 6,
                                       "struct Meta with 7 elements"};
    JsonReader r(text);
    Meta m;
    Status s = read_record(r, SHAPE, [&](size_t i) -> Status {
        switch (i) {
            case 0:
                return assign(r.read_unsigned(U32_MAX, "u32"), m.version);
            case 1:
                return assign(r.read_unsigned(U32_MAX, "u32"), m.width);
            case 2:
                return assign(r.read_unsigned(U32_MAX, "u32"), m.height);
            case 3:
                return assign(read_paper(r), m.paper);
            case 4:
                return assign(r.read_unsigned(U64_MAX, "u64"), m.active);
            case 5:
                return assign(read_layer_meta(r), m.layers);
            default:
                return assign(read_anim(r), m.anim);
        }
    });
    if (!s) return s.error();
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
        if (!l.tiles.empty()) lm.file = layer_entry_name(i);
        m.layers.push_back(std::move(lm));
    }
    if (doc.anim) {
        Anim a = *doc.anim;
        a.onion_opacity = unit_opacity(a.onion_opacity);
        m.anim = a;
    }
    return m;
}

std::string write_meta(const Meta& meta) {
    JsonWriter w;
    w.begin_object();
    w.key("version");
    w.value_u64(meta.version);
    w.key("width");
    w.value_u64(meta.width);
    w.key("height");
    w.value_u64(meta.height);
    w.key("paper");
    if (meta.paper) {
        w.begin_array();
        w.value_u64(meta.paper->r);
        w.value_u64(meta.paper->g);
        w.value_u64(meta.paper->b);
        w.end_array();
    } else {
        w.value_null();
    }
    w.key("active");
    w.value_u64(meta.active);
    w.key("layers");
    w.begin_array();
    for (const LayerMeta& l : meta.layers) {
        w.begin_object();
        w.key("name");
        w.value_string(l.name);
        w.key("opacity");
        w.value_f32(l.opacity);
        w.key("visible");
        w.value_bool(l.visible);
        w.key("blend");
        w.value_string(blend_mode_name(l.blend));
        w.key("alpha_lock");
        w.value_bool(l.alpha_lock);
        w.key("clip");
        w.value_bool(l.clip);
        w.key("locked");
        w.value_bool(l.locked);
        w.key("reference");
        w.value_bool(l.reference);
        w.key("file");
        if (l.file) {
            w.value_string(*l.file);
        } else {
            w.value_null();
        }
        w.end_object();
    }
    w.end_array();
    if (meta.anim) {
        w.key("anim");
        w.begin_object();
        w.key("fps");
        w.value_u64(meta.anim->fps);
        w.key("onion");
        w.value_u64(meta.anim->onion);
        w.key("onion_opacity");
        w.value_f32(meta.anim->onion_opacity);
        w.key("background");
        w.value_bool(meta.anim->background);
        w.end_object();
    }
    w.end_object();
    return w.take();
}

}  // namespace ivelorn
