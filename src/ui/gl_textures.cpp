/*
 * Keeps RGBA images in OpenGL textures behind TextureService. One shared instance backs both the
 * service handed out and the collector. Releasing only queues an id; the texture is deleted at the
 * next collect_released_textures, which, like create and update, needs the GL context current.
 */
#include "ui/gl_textures.h"

#include <epoxy/gl.h>

#include <vector>

namespace ivelorn {
namespace {

class GlTextures final : public TextureService {
  public:
    uint64_t create(const std::string&, uint32_t width, uint32_t height,
                    const uint8_t* pixels) override {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        set_unpack();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels);
        return tex;
    }
    // Writes from the top-left texel, so width and height must fit within the size given to
    // create.
    void update(uint64_t id, uint32_t width, uint32_t height, const uint8_t* pixels) override {
        glBindTexture(GL_TEXTURE_2D, GLuint(id));
        set_unpack();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA,
                        GL_UNSIGNED_BYTE, pixels);
    }
    // Makes no GL call; the id stays usable by recorded draw commands until collect.
    void release(uint64_t id) override { released_.push_back(GLuint(id)); }

    void collect() {
        if (released_.empty()) return;
        glDeleteTextures(GLsizei(released_.size()), released_.data());
        released_.clear();
    }

  private:
    // Unpack state belongs to the context, so a row length left by other code would skew the
    // upload; 0 means rows of exactly width pixels.
    static void set_unpack() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    std::vector<GLuint> released_;
};

std::shared_ptr<GlTextures>& instance() {
    static std::shared_ptr<GlTextures> service = std::make_shared<GlTextures>();
    return service;
}

}  // namespace

const std::shared_ptr<TextureService>& gl_texture_service() {
    static const std::shared_ptr<TextureService> as_service = instance();
    return as_service;
}

void collect_released_textures() {
    instance()->collect();
}

// Colour already multiplied by alpha is added whole: half-covered white (0.5 in each channel) over
// black gives 0.5, not 0.25.
void premultiplied_blend(const ImDrawList*, const ImDrawCmd*) {
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace ivelorn
