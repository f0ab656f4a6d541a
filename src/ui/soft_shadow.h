// The soft drop shadow of a raised rounded rectangle (a floating frame, a card): the shadow's
// rounded shape blurred by a Gaussian, drawn as one smoothly shaded mesh.
//
// The shape is the rectangle moved by the shadow's offset and grown by its spread, its corner
// radius grown alike; the blur is the Gaussian's reach (sigma = blur / 2, as a CSS blur radius).
// Only the part outside the raised rectangle itself is drawn: the shadow goes into the raised
// element's own draw list after its opaque fill (so it stays on that element's layer), and must
// not cover the fill, its outline or its scroll bars.
//
// The mesh: points along the rectangle's rounded outline (denser near the corners, where the
// shadow changes along the edge), each pushed outwards along its normal in rings; every vertex
// carries the shadow's strength there and the GPU blends linearly in between.
#pragma once

#include <imgui.h>

#include "ui/theme.h"

namespace ivelorn {

// The share (0..1) of the shadow's colour at point p: the rounded shape (min, max, corner radius)
// blurred with the Gaussian of `sigma` (0 gives the sharp shape).
float blurred_rounded_rect(ImVec2 p, ImVec2 min, ImVec2 max, float radius, float sigma);

// Draws the shadow `s` of the rounded rectangle (min, max, radius) outside that rectangle.
void draw_shadow_around(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, const Shadow& s);

}  // namespace ivelorn
