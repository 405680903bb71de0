#pragma once

// How many threads of its own Mesa's software rasterizer (llvmpipe) draws with. By default it
// starts one per processor core; handing each frame's tiles to other threads and waiting for
// them costs processor time of its own (a third more per frame on a 2-core machine). A screen
// saver paced to the display needs a frame drawn within one refresh, not sooner, with room to
// spare so that frames keep the pace: a frame of up to kPixelsPerDrawingThread pixels is drawn
// on the render thread alone (1920 x 1080 took 70 to 80% of a 60 Hz period on one core of the
// 2-core test machine), larger frames get a thread per such share (as many as there are cores
// at most).
//
// Implemented by the platform (platform_os): Linux sets LP_NUM_THREADS for Mesa. Where no
// setting of the process reaches the driver (Windows: no llvmpipe, and under Wine the
// variable only counts in the environment Wine started with), ChooseSoftwareDrawingThreads
// returns -1 and SoftwareDrawingThreads computes the same shares as here.

#include <cstdint>

namespace gfx {

inline constexpr uint64_t kPixelsPerDrawingThread = 1920 * 1200;

// The value for LP_NUM_THREADS: 0 (the calling thread draws) or the number of threads.
unsigned SoftwareDrawingThreads(uint64_t pixels, unsigned cores);

// Sets LP_NUM_THREADS for frames of `width` x `height` before the graphics driver starts,
// unless the user set it: their choice stands. Returns the value in force afterwards, or -1
// when it is the user's (or none could be set). Call it while no other thread runs: it
// changes the environment.
int ChooseSoftwareDrawingThreads(unsigned width, unsigned height);

}  // namespace gfx
