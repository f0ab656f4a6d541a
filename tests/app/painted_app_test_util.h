// An application with a drawing to edit, for the tests of commands and edits.
#pragma once

#include "app/app.h"

namespace ivelorn::test {

// A 300 x 200 drawing whose one layer has its first tile painted opaque white.
inline App app_with_painted_layer() {
    App app;
    app.drawing = open_drawing_new(document_new(300, 200), std::nullopt);
    layer_tile_mut(app.drawing->document.layers[0], 0, 0).px.fill(255);
    return app;
}

}  // namespace ivelorn::test
