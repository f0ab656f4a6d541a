// A headless toolkit frame and a texture service that records what it was given, for the tests
// of what src/ui draws.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/texture_service.h"

namespace ivelorn {

struct RecordedTexture {
    std::string name;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    bool released = false;
};

class RecordingTextures final : public TextureService {
  public:
    std::vector<RecordedTexture> made;  // id = index + 1

    uint64_t create(const std::string& name, uint32_t width, uint32_t height,
                    const uint8_t* pixels) override {
        made.push_back({name, width, height,
                        std::vector<uint8_t>(pixels, pixels + size_t(width) * height * 4)});
        return made.size();
    }
    void update(uint64_t, uint32_t, uint32_t, const uint8_t*) override {}
    void release(uint64_t id) override { made.at(id - 1).released = true; }
};

// An ImGui context with a built font atlas and an 800 x 600 display; one window covers it.
class HeadlessFrame {
  public:
    explicit HeadlessFrame(float pixels_per_point = 1.0f) {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(800, 600);
        io.DisplayFramebufferScale = ImVec2(pixels_per_point, pixels_per_point);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessFrame() { ImGui::DestroyContext(ctx_); }
    HeadlessFrame(const HeadlessFrame&) = delete;
    HeadlessFrame& operator=(const HeadlessFrame&) = delete;

    // Starts a frame with the pointer at `mouse`, the left button as given, and one window at
    // the top left with no padding.
    void begin(ImVec2 mouse = ImVec2(-1, -1), bool left_down = false, float dt = 1.0f / 60.0f) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = dt;
        io.MousePos = mouse;
        io.MouseDown[0] = left_down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 600));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("test", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
    }
    void end() {
        ImGui::End();
        ImGui::Render();
    }
    ImDrawList* list() { return ImGui::GetWindowDrawList(); }

  private:
    ImGuiContext* ctx_ = nullptr;
};

}  // namespace ivelorn
