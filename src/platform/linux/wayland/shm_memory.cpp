/*
 * Creates a memfd, sizes it, then maps it so its pixels can be shared with the compositor.
 */
#include "platform/linux/wayland/shm_memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform::wayland {

int CreateShmFile(size_t bytes, void** mapped) {
    const int fd = memfd_create("qoravex-blobs", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // A new memfd is empty: touching its mapping without this would raise SIGBUS.
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return -1;
    }
    // Zero `bytes` fails here, so the caller gets -1.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return -1;
    }
    *mapped = memory;
    return fd;
}

}  // namespace platform::wayland
