#pragma once

// Anonymous shared memory for wl_shm pools.

#include <cstddef>

namespace platform::wayland {

// A file of `bytes` zero bytes (black pixels) mapped into *mapped; its descriptor, -1 on
// failure (nothing left open or mapped). The caller closes the descriptor once the pool is
// made and unmaps the memory when its buffers are gone.
int CreateShmFile(size_t bytes, void** mapped);

}  // namespace platform::wayland
