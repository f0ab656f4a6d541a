// Pointer events as the window shell reports them, for the canvas and tool tests.
#pragma once

#include "platform/raw_input.h"

namespace ivelorn::test {

inline platform::RawEvent moved(float x, float y) {
    platform::PointerMoved e;
    e.x = x;
    e.y = y;
    return e;
}

inline platform::RawEvent button(bool pressed, float x, float y) {
    platform::PointerButton e;
    e.pressed = pressed;
    e.x = x;
    e.y = y;
    return e;
}

}  // namespace ivelorn::test
