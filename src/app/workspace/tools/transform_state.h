// The free transform waiting on the open drawing: the lifted pixels, their preview and where the
// box stands now. A canvas point p of the lifted picture shows (and is written) at
//   pivot + translation + R(rotation) ((p - pivot) scaled by scale),
// R(a) turning (u, v) into (u cos a - v sin a, u sin a + v cos a).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "engine/document.h"
#include "engine/geometry.h"
#include "engine/image.h"

namespace ivelorn {

// Which part of the box a drag holds. Corners in the order (x0, y0), (x1, y0), (x1, y1),
// (x0, y1) of the source rectangle; edge i runs from corner i to corner i + 1 (top, right,
// bottom, left).
struct TransformHandle {
    enum class Kind : uint8_t { Move, Corner, Edge, Rotate };
    Kind kind = Kind::Move;
    uint8_t index = 0;  // 0..3 for a corner or an edge
    friend bool operator==(TransformHandle, TransformHandle) = default;
};

// Where the lifted picture stands: the identity is no translation, scale (1, 1), no rotation.
struct TransformPose {
    Vec2 pivot;        // canvas point that scale and rotation turn about
    Vec2 translation;  // canvas offset applied last
    Vec2 scale{1.0f, 1.0f};
    float rotation = 0.0f;  // radians, not reduced to a range
    friend bool operator==(const TransformPose&, const TransformPose&) = default;
};

// The preview's texture on the GPU (0: not made yet), given back when the transform ends or the
// drawing closes with it pending.
class PreviewTexture {
  public:
    PreviewTexture() = default;
    explicit PreviewTexture(uint64_t id) : id_(id) {}
    PreviewTexture(PreviewTexture&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
    PreviewTexture& operator=(PreviewTexture&& o) noexcept {
        if (this != &o) {
            reset();
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    ~PreviewTexture() { reset(); }
    uint64_t id() const { return id_; }
    void reset();  // transform.cpp

  private:
    uint64_t id_ = 0;
};

struct SourceRect {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;  // canvas pixels, ends exclusive
};

struct TransformState {
    // The preview: premultiplied pixels of the lifted part (its longer side at most 2048), handed
    // to the GPU at its first drawing (the pixels are let go then).
    RgbaImage preview;
    PreviewTexture texture;
    // A selection lifted: the layer's tiles from before, and the selected part as a layer of its
    // own. Both none when the whole layer is transformed (the layer is hidden meanwhile).
    std::optional<TileMap<Tile>> tiles_before;
    std::optional<Layer> lifted;
    bool was_visible = true;  // the layer's own flag, given back at the end
    Vec2 drag_start;          // screen point where the current handle drag began
    std::optional<TransformHandle> handle;
    TransformPose start_params;  // the pose when the current drag began
    size_t layer = 0;
    SourceRect source_rect;
    TransformPose pose;
};

}  // namespace ivelorn
