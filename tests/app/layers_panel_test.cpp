#include "app/workspace/layers_panel.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <string>

#include "app/app.h"
#include "app/command_table.h"
#include "app/document_commands.h"
#include "app/layer_actions.h"
#include "app/workspace/layer_properties.h"
#include "app/workspace/panel_state.h"
#include "app/workspace/workspace.h"
#include "engine/layer_ops.h"
#include "ui/layer_thumbnail.h"
#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

// A 300 x 200 drawing of three layers, the top one active.
App three_layers() {
    App app;
    new_document(app, 300, 200);
    layer_action(app, LayerAction::AddLayer);
    layer_action(app, LayerAction::AddLayer);
    app.drawing->undo_stack.clear();
    app.drawing->modified = false;
    return app;
}

// Frames of a property edit: each writes the copy with the pointer held or not.
struct EditFrames {
    App& app;
    bool in_progress = false;
    void frame(const std::function<void(Layer&)>& change, bool held, bool typing = false) {
        Layer copy = app.drawing->document.layers[app.drawing->document.active];
        change(copy);
        apply_layer_properties(app, copy, held, typing, in_progress);
    }
};

TEST(LayerProperties, AContinuousDragIsOneUndoStep) {
    App app = three_layers();
    OpenDrawing& d = *app.drawing;
    const uint64_t revision = d.revision;
    EditFrames e{app};
    // An opacity drag from 100 % to 40 %, then the button is let go.
    for (const float v : {0.9f, 0.7f, 0.5f, 0.4f}) {
        e.frame([v](Layer& l) { l.opacity = v; }, true);
    }
    e.frame([](Layer&) {}, false);
    EXPECT_FALSE(e.in_progress);
    EXPECT_EQ(d.undo_stack.size(), 1u);
    EXPECT_EQ(d.document.layers[2].opacity, 0.4f);
    EXPECT_EQ(d.revision, revision + 4);  // the picture changed at each step
    EXPECT_TRUE(d.modified);
    // A second drag is a second step; undo takes them back one at a time.
    e.frame([](Layer& l) { l.opacity = 0.2f; }, true);
    e.frame([](Layer&) {}, false);
    EXPECT_EQ(d.undo_stack.size(), 2u);
    undo(app, 1.0);
    EXPECT_EQ(d.document.layers[2].opacity, 0.4f);
    undo(app, 1.0);
    EXPECT_EQ(d.document.layers[2].opacity, 1.0f);
}

TEST(LayerProperties, TypingANameIsOneStepAndLeavesTheRevision) {
    App app = three_layers();
    OpenDrawing& d = *app.drawing;
    const uint64_t revision = d.revision;
    EditFrames e{app};
    for (const char* name : {"S", "Sk", "Sky"}) {
        e.frame([name](Layer& l) { l.name = name; }, false, true);
    }
    e.frame([](Layer&) {}, false, true);  // still focused: the edit goes on
    EXPECT_TRUE(e.in_progress);
    e.frame([](Layer& l) { l.name = "Skye"; }, false, true);
    e.frame([](Layer&) {}, false, false);
    EXPECT_FALSE(e.in_progress);
    EXPECT_EQ(d.undo_stack.size(), 1u);
    EXPECT_EQ(d.document.layers[2].name, "Skye");
    EXPECT_EQ(d.revision, revision);
    EXPECT_TRUE(d.modified);
}

TEST(LayerProperties, EachToggleClickIsAStepAndOnlyClipRedraws) {
    const struct {
        const char* what;
        bool Layer::*flag;
        bool counts_revision;
    } cases[] = {
        {"alpha lock", &Layer::alpha_lock, false},
        {"clip", &Layer::clip, true},
        {"lock", &Layer::locked, false},
        {"reference", &Layer::reference, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        App app = three_layers();
        OpenDrawing& d = *app.drawing;
        const uint64_t revision = d.revision;
        EditFrames e{app};
        // A click: the change lands in the frame of the release (no button held).
        e.frame([&](Layer& l) { l.*c.flag = !(l.*c.flag); }, false);
        e.frame([&](Layer& l) { l.*c.flag = !(l.*c.flag); }, false);
        EXPECT_EQ(d.undo_stack.size(), 2u);
        EXPECT_EQ(d.revision, c.counts_revision ? revision + 2 : revision);
        EXPECT_TRUE(d.modified);
    }
}

TEST(LayerProperties, OneReferenceLayerAndUndoRestoresTheOldOne) {
    App app = three_layers();
    OpenDrawing& d = *app.drawing;
    d.document.layers[0].reference = true;
    EditFrames e{app};
    e.frame([](Layer& l) { l.reference = true; }, false);
    EXPECT_FALSE(d.document.layers[0].reference);
    EXPECT_TRUE(d.document.layers[2].reference);
    undo(app, 1.0);
    EXPECT_TRUE(d.document.layers[0].reference);
    EXPECT_FALSE(d.document.layers[2].reference);
}

TEST(LayerRows, TheEyeHidesWithoutSelectingAndUndoShowsAgain) {
    App app = three_layers();
    OpenDrawing& d = *app.drawing;
    toggle_layer_visibility(app, 0);
    EXPECT_FALSE(d.document.layers[0].visible);
    EXPECT_EQ(d.document.active, 2u);
    EXPECT_EQ(d.undo_stack.size(), 1u);
    undo(app, 1.0);
    EXPECT_TRUE(d.document.layers[0].visible);
    select_layer(app, 1);
    EXPECT_EQ(d.document.active, 1u);
    EXPECT_TRUE(d.undo_stack.empty());
}

// A drawing of 10^5 empty layers: a frame lays out and makes thumbnails for the rows in view only,
// the top layers, and its draw lists stay small.
TEST(LayerRows, OnlyTheRowsInViewAreLaidOut) {
    App app;
    Document doc = document_new(500, 400);
    doc.layers.clear();
    for (size_t i = 0; i < 100'000; ++i)
        doc.layers.push_back(layer_new(doc.next_layer_id++, "Layer " + std::to_string(i + 1)));
    doc.active = doc.layers.size() - 1;
    app.drawing = open_drawing_new(std::move(doc), std::nullopt);
    const auto textures = std::make_shared<RecordingTextures>();
    workspace(app).panels = std::make_shared<PanelState>(textures);
    HeadlessFrame frame;
    frame.begin();
    layers_panel_at(app, 320.0f, 1.0);
    frame.end();
    size_t thumbnails = 0;
    for (const RecordedTexture& t : textures->made) thumbnails += t.name == "layer-thumb";
    EXPECT_GE(thumbnails, 5u);
    EXPECT_LE(thumbnails, 8u);
    // The rows shown are the top layers'.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NE(workspace(app).panels->thumbnails.find(std::to_string(app.drawing_serial) + "/" +
                                                         std::to_string(100'001 - i)),
                  nullptr)
            << i;
    EXPECT_LT(ImGui::GetDrawData()->TotalVtxCount, 20'000);
}

// Counts the thumbnails made while the panel shows every row of the drawing once per frame.
struct ThumbnailFrames {
    App& app;
    std::shared_ptr<RecordingTextures> textures = std::make_shared<RecordingTextures>();
    ThumbnailFrames(App& a) : app(a) {
        workspace(app).panels = std::make_shared<PanelState>(textures);
    }
    size_t frame() {
        const size_t before = textures->made.size();
        for (size_t i = 0; i < app.drawing->document.layers.size(); ++i) {
            layer_thumbnail_entry(app, *workspace(app).panels, i);
        }
        workspace(app).panels->thumbnails.end_frame();
        return textures->made.size() - before;
    }
};

TEST(LayerThumbnails, OnlyTheChangedLayerIsMadeAgain) {
    App app = three_layers();
    ThumbnailFrames f(app);
    EXPECT_EQ(f.frame(), 3u);
    EXPECT_EQ(f.frame(), 0u);
    // Paint on the middle layer as an edit: one new thumbnail.
    OpenDrawing& d = *app.drawing;
    begin_edit(d);
    layer_tile_mut(d.document.layers[1], 0, 0).px.fill(200);
    commit_edit(d, {{0, 0}});
    EXPECT_EQ(f.frame(), 1u);
    EXPECT_EQ(f.textures->made.back().pixels[3], 200);
    // An opacity change counts a revision but leaves every picture.
    begin_edit(d);
    d.document.layers[2].opacity = 0.5f;
    commit_edit_whole(d);
    EXPECT_EQ(f.frame(), 0u);
    // Undo brings the old tiles back.
    undo(app, 1.0);
    undo(app, 1.0);
    EXPECT_EQ(f.frame(), 1u);
    EXPECT_EQ(f.textures->made.back().pixels[3], 0);
}

TEST(LayerThumbnails, ANewDrawingGetsItsOwnAndTheOldOnesAreReleased) {
    App app = three_layers();
    ThumbnailFrames f(app);
    layer_tile_mut(app.drawing->document.layers[0], 0, 0).px.fill(255);
    EXPECT_EQ(f.frame(), 3u);
    // The next drawing has the same layer ids and revision, but other pixels.
    new_document(app, 300, 200);
    layer_action(app, LayerAction::AddLayer);
    layer_action(app, LayerAction::AddLayer);
    app.drawing->revision = 1;
    EXPECT_EQ(f.frame(), 3u);
    EXPECT_EQ(f.textures->made[3].pixels[3], 0);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(f.textures->made[i].released) << i;
    EXPECT_EQ(workspace(app).panels->thumbnails.size(), 3u);
    // Deleting a layer gives its texture back after the next frame.
    layer_action(app, LayerAction::Delete);
    f.frame();
    EXPECT_EQ(workspace(app).panels->thumbnails.size(), 2u);
}

}  // namespace
}  // namespace ivelorn
