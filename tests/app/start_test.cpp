#include "app/start.h"

#include <gtest/gtest.h>

namespace ivelorn {
namespace {

TEST(ErrorReport, PrintsTheMessageThenTheCauses) {
    struct Case {
        Error error;
        const char* want;
    };
    const Case cases[] = {
        {Error{"cannot open the display", {}}, "Error: cannot open the display\n"},
        {Error{"cannot create an OpenGL 3.2 context", {"Unable to create a GL context"}},
         "Error: cannot create an OpenGL 3.2 context\n"
         "\n"
         "Caused by:\n"
         "    Unable to create a GL context\n"},
        {Error{"not a PSD file", {}}.wrap("cannot open a.psd").wrap("cannot start"),
         "Error: cannot start\n"
         "\n"
         "Caused by:\n"
         "    cannot open a.psd\n"
         "    not a PSD file\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_report(c.error), c.want);
}

}  // namespace
}  // namespace ivelorn
