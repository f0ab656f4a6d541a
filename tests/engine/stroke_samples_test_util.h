// The checked-in pen stroke (tests/data/stroke_samples.txt) that the golden tests and the stroke
// benchmark both paint.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/stroke.h"

namespace ivelorn::test {

// The canvas the stroke was recorded on.
inline constexpr uint32_t STROKE_SAMPLES_WIDTH = 512;
inline constexpr uint32_t STROKE_SAMPLES_HEIGHT = 384;

// One sample a line, "x y pressure"; lines starting with '#' are comments. Read from
// $IVELORN_TEST_DATA when set, otherwise from the source tree; empty when the file is missing.
inline std::vector<StrokeSample> load_stroke_samples() {
    const char* dir = std::getenv("IVELORN_TEST_DATA");
    std::ifstream in(std::string(dir ? dir : IVELORN_TEST_DATA_DIR) + "/stroke_samples.txt");
    std::vector<StrokeSample> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        StrokeSample s;
        ls >> s.x >> s.y >> s.pressure;
        out.push_back(s);
    }
    return out;
}

}  // namespace ivelorn::test
