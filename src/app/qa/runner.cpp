// The QA script runner.
#include "app/app.h"
#include "app/frame_steps.h"

namespace ivelorn {

void qa_step(App&, platform::WindowShell&, FrameEvents) {}

}  // namespace ivelorn
