// The bodies of the workspace's bars, sheets and screens. app/layout.cpp places them; each body
// lives in its own file beside this header. A sheet body gets the sheet's width in points.
#pragma once

#include "platform/window_shell.h"

namespace ivelorn {

struct App;

// The screen without a drawing (home_screen.cpp).
void home_screen(App& app, platform::WindowShell& shell);
// The bar across the top of the workspace (toolbar.cpp).
void toolbar(App& app, platform::WindowShell& shell);
// The bar across the bottom while the drawing is a flip-book (flipbook_bar.cpp).
void flipbook_bar(App& app, platform::WindowShell& shell);

// Popup sheet bodies.
void menu_sheet(App& app, platform::WindowShell& shell, float width);         // main_menu.cpp
void layers_panel(App& app, platform::WindowShell& shell, float width);       // layers_panel.cpp
void colour_panel(App& app, platform::WindowShell& shell, float width);       // colour_panel.cpp
void adjustments_panel(App& app, platform::WindowShell& shell, float width);  // adjustments_panel.cpp
void brushes_panel(App& app, platform::WindowShell& shell, float width);      // brushes_panel.cpp

// Floating elements over the canvas, each placing its own area.
void side_sliders(App& app, platform::WindowShell& shell);  // side_sliders.cpp
void popup_sheet(App& app, platform::WindowShell& shell);   // popup_sheet.cpp
// The tool options at the bottom centre, then the selection command it reported (options_bar.cpp).
void options_bar(App& app, platform::WindowShell& shell);
// The flips, reset, cancel and apply of a pending free transform, with Escape and Enter
// (transform_bar.cpp).
void transform_bar(App& app, platform::WindowShell& shell);

}  // namespace ivelorn
