// Points in canvas or screen pixels, shared by the engine's shape code and the interface.
#pragma once

namespace ivelorn {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(Vec2, Vec2) = default;
};

}  // namespace ivelorn
