// Windows has no llvmpipe of its own, and under Wine a variable the program sets does not
// reach Mesa (only the environment Wine started with counts): the driver keeps its own choice.

#include "gfx/drawing_threads.h"

namespace gfx {

int ChooseSoftwareDrawingThreads(unsigned, unsigned) {
    return -1;
}

}  // namespace gfx
