#include "app/pending_work.h"

#include "app/app.h"

namespace ivelorn {

// The drawing holds neither kind of pending work yet: there is nothing to commit.
void commit_pending_work(App&) {}

bool transform_pending(const App&) {
    return false;
}

bool adjustment_pending(const App&) {
    return false;
}

}  // namespace ivelorn
