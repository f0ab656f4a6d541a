// The QA runner's state, held by the App.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/qa/overrun_watch.h"
#include "app/qa/widget_gallery.h"
#include "platform/raw_input.h"

namespace ivelorn {

struct QaState {
    std::optional<std::vector<std::string>> commands;  // absent: no QA script runs
    uint64_t next_command = 0;
    uint32_t wait_frames = 0;
    uint32_t shot_wait = 0;  // frames waited for a screenshot; 0 = none pending
    std::deque<std::vector<platform::RawEvent>> batches;  // one batch delivered per frame
    std::vector<platform::RawEvent> next_frame_events;
    uint32_t double_click_in = 0;  // frames until a scripted double click's second press
    WidgetGallery gallery;
    OverrunWatch overruns;
};

inline bool qa_active(const QaState& qa) {
    return qa.commands.has_value();
}

}  // namespace ivelorn
