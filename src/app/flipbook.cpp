#include "app/flipbook.h"

#include "app/app.h"

namespace ivelorn {

void toggle_flipbook(App&) {}

}  // namespace ivelorn
