#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace potential::picture {

// Hands every byte to the descriptor, retrying short and interrupted
// writes. Returns 0, or the errno of the write that failed.
inline int WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0) {
            if (errno != EINTR)
                return errno;
        } else if (written == 0) {
            return EIO;
        } else {
            done += static_cast<std::size_t>(written);
        }
    }
    return 0;
}

// Starts writing the file's changed pages to its disk, without waiting for
// them, so that the fsync that makes the file durable at its end waits only
// for the last ones. Nothing for a descriptor that is no file.
inline void StartWriteback(int fd)
{
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

} // namespace potential::picture
