// Helpers of the document, autosave and closing tests: a private configuration directory and
// waiting for the workers.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/autosave.h"

namespace ivelorn::test {

// A fresh folder named by IVELORN_CONFIG_DIR for the life of the object; `dir` is also a handy
// place for the files a test writes.
struct TempConfigDir {
    std::filesystem::path dir;
    TempConfigDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "ivelorn-docs-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        ::setenv("IVELORN_CONFIG_DIR", dir.c_str(), 1);
    }
    ~TempConfigDir() {
        ::unsetenv("IVELORN_CONFIG_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path recovery() const { return dir / "recovery.ivelorn"; }
};

// Takes outcomes, as the frames would at UI time `now`, until no save or export is in flight.
inline void settle_saves(App& app, double now) {
    while (collect_save_outcomes(app, now))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

inline void wait_autosave(const App& app) {
    while (app.autosave_busy->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// One change of the drawing, as an edit would count it.
inline void touch(App& app) {
    app.drawing->modified = true;
    app.drawing->revision += 1;
}

}  // namespace ivelorn::test
