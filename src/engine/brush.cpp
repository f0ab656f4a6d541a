/*
 * Builds the list of ready-made brushes from a table with one row per brush, where preset turns a
 * row's positional values into a Brush. The vector is built anew on each call, so a caller can
 * change its copy without affecting later calls. A brush is found by its position, so inserting,
 * removing or reordering rows changes which brush a stored index selects.
 */
#include "engine/brush.h"

#include <utility>

namespace ivelorn {
namespace {

// The parameters follow the field order of Brush. Nearly all are floats, so two swapped values in
// a table row still compile.
Brush preset(const char* name, float size, float opacity, float flow, float hardness, float spacing,
             float size_pressure, float flow_pressure, float streamline, float grain, bool buildup,
             float taper, float roundness, float angle, float scatter, float jitter) {
    // Each present field of the default brush is overwritten below; a field added to Brush would
    // keep its default in every preset until it is also set here.
    Brush b;
    b.name = name;
    b.size = size;
    b.opacity = opacity;
    b.flow = flow;
    b.hardness = hardness;
    b.spacing = spacing;
    b.size_pressure = size_pressure;
    b.flow_pressure = flow_pressure;
    b.streamline = streamline;
    b.grain = grain;
    b.buildup = buildup;
    b.taper = taper;
    b.roundness = roundness;
    b.angle = angle;
    b.scatter = scatter;
    b.jitter = jitter;
    return b;
}

}  // namespace

std::vector<Brush> default_brushes() {
    // clang-format off
    //      name             size  opac  flow  hard  spac  sz_pr fl_pr strm  grain build  taper round angle scat  jit
    return {
        preset("Pencil",         5, 1,   1,    0.9f, 0.08f, 0.45f, 0.75f, 0.1f, 0.65f, false, 0, 1,     0,  0,    0),
        preset("Ink",            9, 1,   1,    0.95f,0.05f, 0.9f,  0,     0.55f,0,     false, 2, 1,     0,  0,    0),
        preset("Fine liner",     3, 1,   1,    1,    0.05f, 0,     0,     0.45f,0,     false, 0, 1,     0,  0,    0),
        preset("Marker",        26, 0.9f,0.55f,0.75f,0.06f, 0.2f,  0.3f,  0.2f, 0,     false, 0, 1,     0,  0,    0),
        preset("Soft airbrush",140, 1,   0.06f,0,    0.05f, 0,     1,     0.1f, 0,     true,  0, 1,     0,  0,    0),
        preset("Hard airbrush", 60, 1,   0.25f,0.85f,0.05f, 0,     1,     0.1f, 0,     true,  0, 1,     0,  0,    0),
        preset("Charcoal",      30, 1,   0.7f, 0.6f, 0.06f, 0.35f, 0.8f,  0.1f, 0.85f, true,  0, 1,     0,  0,    0),
        preset("Flat paint",    40, 1,   1,    1,    0.04f, 0.25f, 0,     0.35f,0,     false, 0, 1,     0,  0,    0),
        preset("Calligraphy",   22, 1,   1,    0.95f,0.03f, 0.5f,  0,     0.5f, 0,     false, 0, 0.25f, 40, 0,    0),
        preset("Technical pen",  4, 1,   1,    1,    0.04f, 0,     0,     0.8f, 0,     false, 0, 1,     0,  0,    0),
        preset("Watercolour",   60, 0.8f,0.12f,0.2f, 0.05f, 0.3f,  0.7f,  0.3f, 0.35f, true,  0, 1,     0,  0,    0),
        preset("Pastel",        34, 1,   0.8f, 0.55f,0.06f, 0.3f,  0.6f,  0.15f,0.95f, false, 0, 0.7f,  20, 0,    0),
        preset("Spray",          6, 1,   0.5f, 0.6f, 0.3f,  0.2f,  0.6f,  0.1f, 0,     true,  0, 1,     0,  5,    0.6f),
        preset("Leaves",        18, 1,   0.9f, 0.9f, 0.9f,  0.3f,  0,     0.1f, 0,     false, 0, 0.45f, 60, 1.4f, 0.7f),
    };
    // clang-format on
}

}  // namespace ivelorn
