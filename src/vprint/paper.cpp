// The system's paper size, as Debian configures it for every program that
// prints (libpaper).
#include <paper.h>

#include <cstdlib>
#include <strings.h>

#include "vprint/vprint.h"

namespace rovat {

Paper system_paper() {
    paperinit();
    char* name = systempapername();
    const Paper paper = name != nullptr && ::strcasecmp(name, "a4") == 0 ? Paper::a4 : Paper::letter;
    std::free(name);
    paperdone();
    return paper;
}

}  // namespace rovat
