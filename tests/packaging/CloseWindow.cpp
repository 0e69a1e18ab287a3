// vistrel_close_window TITLE: asks the top-level window titled exactly TITLE on $DISPLAY
// to close, as a window manager's close button does. Exit status 1 when there is none.
#include <QString>
#include <cstdio>

#include "X11Windows.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TITLE\n", argv[0]);
        return 2;
    }
    return vistrel::CloseTopLevelWindowTitled(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
