/*
 * Merges repaint delays into one shared request, the shortest winning until the request is
 * cleared.
 */
#include "ui/repaint.h"

#include <algorithm>

namespace ivelorn {

void RepaintRequest::ask(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    within = within ? std::min(*within, seconds) : seconds;
}

RepaintRequest& ui_repaint_request() {
    static RepaintRequest request;
    return request;
}

}  // namespace ivelorn
