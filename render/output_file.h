#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace potential::render {

// Where the picture goes. A regular file (new or existing) is written under
// a temporary name in its own folder and renamed into place only by
// Commit(), so readers never see a partial picture and a failed or
// interrupted run leaves the folder as it was. Standard output ("-"), a path
// that names an open descriptor (/dev/stdout, /dev/fd/N) and existing files
// that are not regular (a pipe, a terminal, /dev/null) are written in place.
// The path is only ever handed to the file system. A file's folder is
// opened once, and the temporary file is created, synchronised, renamed and
// removed relative to it, so a folder renamed, removed or re-pointed by a
// link meanwhile never keeps a temporary file nor gets a picture the first
// folder named would not have.
// A folder held open for many files (the frames of a sequence), so that
// each of them goes into the folder first named, whatever becomes of its
// name meanwhile.
class HeldFolder {
public:
    // The folder as FolderOf gives it for the files' paths; on failure, holds nothing.
    explicit HeldFolder(const std::string& folder);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

private:
    friend class OutputFile;
    std::string m_path;
    int m_fd = -1;
    bool m_readable = false;
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile(); // an uncommitted temporary file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the destination; on failure, the message to show. A file whose
    // folder is the held one's is made in that open folder.
    std::optional<std::string> Open(const std::string& path, const HeldFolder* held = nullptr);
    int Descriptor() const { return m_fd; }
    // A terminal is no place for a picture: it would show the bytes.
    bool IsTerminal() const;
    // Whether the bytes go to a temporary file of ours, which Commit
    // synchronises and moves into place, rather than straight to a
    // descriptor, a pipe or a device.
    bool AppearsOnCommit() const { return !m_temporaryName.empty(); }
    // Makes the written bytes durable and moves them into place.
    std::optional<std::string> Commit();
    // Drops what was written: closes and removes the temporary file.
    void Abandon();

    // How messages name the destination.
    std::string Describe() const { return DescribeOutput(m_path); }
    // The same for a path given on the command line.
    static std::string DescribeOutput(const std::string& path);
    // Why Open(path) would fail for the folder or the length of a name, found
    // without creating anything: the folder must let us create the temporary
    // file, and that file's path must fit, as the name itself must. Paths
    // written in place (descriptors, devices, pipes) pass; their own checks
    // come when they are opened.
    static std::optional<std::string> CheckDestination(const std::string& path);

private:
    std::optional<std::string> UseDescriptor(int fd);
    std::optional<std::string> OpenTemporary(const std::optional<struct stat>& replaced, const HeldFolder* held);
    std::optional<std::string> Failure(const char* verb, int error) const;
    void CloseFolder();

    std::string m_path;
    std::string m_target;        // m_path with its symbolic links followed
    std::string m_temporaryName; // in m_folderFd
    int m_folderFd = -1;
    bool m_folderReadable = false; // open for reading, so it can be synchronised
    int m_fd = -1;
    bool m_ownsDescriptor = false;
};

} // namespace potential::render
