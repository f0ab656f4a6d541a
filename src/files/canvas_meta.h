// The records of canvas.json, the description of a drawing inside a native document, with their
// reader and writer. The archive around it and the pictures of the layers are handled elsewhere.
//
// Reading is strict: any fault stops the read with one message that ends in the position where
// reading stopped; the opener shows it to the user as the reason the file could not be opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document.h"
#include "engine/result.h"
#include "files/json.h"

namespace ivelorn {

struct LayerMeta {
    std::string name;
    float opacity = 1.0f;
    bool visible = true;
    BlendMode blend = BlendMode::Normal;
    bool alpha_lock = false;
    bool clip = false;
    bool locked = false;
    bool reference = false;
    std::optional<std::string> file;  // archive entry with the pixels; none for an empty layer
    friend bool operator==(const LayerMeta&, const LayerMeta&) = default;
};

struct Meta {
    uint32_t version = 1;  // written as 1; read and never compared
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<Rgb> paper;  // none: a transparent canvas
    uint64_t active = 0;
    std::vector<LayerMeta> layers;  // bottom first
    std::optional<Anim> anim;       // none: no flip-book
    friend bool operator==(const Meta&, const Meta&) = default;
};

// The archive entry name of a layer's pixels: "layer-3.png".
std::string layer_entry_name(size_t index);

// The description of a drawing as it is saved: opacities are kept to 0..1 (NaN becomes 0) so
// that the text always reads back; `file` names the entry of each layer that has tiles.
Meta meta_from_document(const Document& doc);

// canvas.json text: pretty-printed, keys in declared order, no line break at the end.
std::string write_meta(const Meta& meta);

// Reads the whole canvas.json text. Opacities are kept to 0..1 as meta_from_document keeps them.
Result<Meta> read_meta(std::string_view text);

// Readers of single values, the reader standing at the value.
Result<std::optional<Rgb>> read_paper(JsonReader& r);
Result<std::vector<LayerMeta>> read_layer_meta(JsonReader& r);
Result<std::optional<Anim>> read_anim(JsonReader& r);
Result<BlendMode> read_blend_mode(JsonReader& r);

// The stored name of a blend mode ("Normal", "ColorDodge", ...), and the mode of an exact name.
std::string_view blend_mode_name(BlendMode mode);
Result<BlendMode> blend_mode_from_name(std::string_view name);

}  // namespace ivelorn
