#include "app/pending_work.h"

namespace ivelorn {

void commit_pending_work(App&) {}

}  // namespace ivelorn
