#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace potential::render {

// The descriptor a path names by itself, before any link is followed:
// /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N,
// /proc/thread-self/fd/N and /proc/PID/fd/N with this process's PID.
// Following such a path instead would reach the file behind the descriptor
// (the log a shell appends standard output to) and replace it.
std::optional<int> NamedDescriptor(std::string_view path, long processId);

// Where a picture for path goes: a descriptor it names (see above, also at
// the end of a chain of symbolic links), or else the path with every
// symbolic link of its last component followed, also a dangling one, as a
// shell redirection does. When links loop, path itself.
struct OutputTarget {
    std::optional<int> descriptor;
    std::string path;
};
OutputTarget FindOutputTarget(const std::string& path);

// The folder part of a path ("." when it has none), for the temporary file
// and the folder to synchronise.
std::string FolderOf(const std::string& path);
// The last component of a path.
std::string NameOf(const std::string& path);

} // namespace potential::render
