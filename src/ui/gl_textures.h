// Textures on the GPU: RGBA8, linear filtering, clamped edges, no mipmaps. A released texture is
// deleted only at the start of a later frame, after the frame that last drew it has been
// rendered.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <memory>

#include "ui/texture_service.h"

namespace ivelorn {

// The process's GPU texture service (made on first use; main thread only).
const std::shared_ptr<TextureService>& gl_texture_service();

// Deletes the textures released before this frame. Call once a frame before drawing.
void collect_released_textures();

// A draw-list callback: the textured quads that follow are blended as premultiplied pixels.
// End the run with ImDrawCallback_ResetRenderState.
void premultiplied_blend(const ImDrawList*, const ImDrawCmd*);

// How ImGui names a texture id.
inline ImTextureID imgui_texture(uint64_t id) {
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id));
}

}  // namespace ivelorn
