/*
 * Opens a folder, fsyncs it and closes it; true only when all three succeed.
 */
#include "platform/durable.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace platform
