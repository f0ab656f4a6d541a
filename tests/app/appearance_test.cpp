// The look follows the settings from the frame after they change; a language shows only once the
// atlas holds its glyphs.
#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>

#include "app/app.h"
#include "ui/fonts.h"
#include "ui/i18n.h"
#include "ui/repaint.h"

namespace ivelorn {
namespace {

class Appearance : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60.0f;
        app_.fonts = std::make_unique<UiFonts>();
        set_current_language(Language::En);
        app_.settings.lang = uint8_t(Language::En);
        app_.settings.theme = Theme::Dark;
        set_up_fonts(*app_.fonts, Language::En);
    }
    void TearDown() override {
        set_current_language(Language::En);
        ui_repaint_request() = {};
        ImGui::DestroyContext(ctx_);
    }

    // One frame's appearance step, with the window's work between frames before it.
    void frame() {
        apply_pending_fonts(*app_.fonts);
        ImGui::NewFrame();
        check_appearance(app_, platform::SystemColorScheme::Dark);
        ImGui::Render();
    }

    App app_;

  private:
    ImGuiContext* ctx_ = nullptr;
};

// Japanese picked in the menu: the next frame still draws English (its glyphs are not baked
// yet, and Japanese text would show "?" for each) and asks for the frame after, which bakes them
// first and draws Japanese.
TEST_F(Appearance, ANewScriptShowsOnceItsGlyphsAreBaked) {
    app_.settings.lang = uint8_t(Language::Ja);
    ui_repaint_request() = {};
    frame();
    EXPECT_EQ(current_language(), Language::En);
    EXPECT_EQ(app_.applied_language, Language::En);
    EXPECT_EQ(ui_repaint_request().within, 0.0);
    EXPECT_FALSE(font_for(*app_.fonts, TextStyle::Body)->FindGlyphNoFallback(U'ぁ'));

    frame();
    EXPECT_EQ(current_language(), Language::Ja);
    EXPECT_EQ(app_.applied_language, Language::Ja);
    EXPECT_TRUE(font_for(*app_.fonts, TextStyle::Body)->FindGlyphNoFallback(U'ぁ'));
}

// Changes that need no new glyphs show in the first frame: a language of the same script, the
// theme.
TEST_F(Appearance, ChangesWithoutNewGlyphsShowAtOnce) {
    app_.settings.lang = uint8_t(Language::De);
    app_.settings.theme = Theme::Light;
    const uint64_t generation = app_.fonts->generation;
    frame();
    EXPECT_EQ(current_language(), Language::De);
    EXPECT_EQ(app_.theme_colors, &LIGHT);
    EXPECT_EQ(app_.fonts->generation, generation);
}

}  // namespace
}  // namespace ivelorn
