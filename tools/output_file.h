#pragma once

#include <optional>
#include <string>

namespace potential::tools {

// Where the picture goes. A regular file (new or existing) is written under
// a temporary name in its own folder and renamed into place only by
// Commit(), so readers never see a partial picture and a failed or
// interrupted run leaves the folder as it was. Standard output ("-") and
// existing non-regular files (a pipe, a terminal, /dev/null) are written in
// place. The path is only ever handed to the file system.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile(); // an uncommitted temporary file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the destination; on failure, the message to show.
    std::optional<std::string> Open(const std::string& path);
    int Descriptor() const { return m_fd; }
    // Makes the written bytes durable and moves them into place.
    std::optional<std::string> Commit();
    // Drops what was written: closes and removes the temporary file.
    void Abandon();

    // How messages name the destination.
    std::string Describe() const;
    // The temporary file's path while one exists, else empty.
    const std::string& TemporaryPath() const { return m_temporaryPath; }

private:
    std::optional<std::string> OpenTemporary(const std::string& folder, const std::string& name,
                                             std::optional<unsigned> keepMode);

    std::string m_path;
    std::string m_target; // m_path with a link to a regular file followed
    std::string m_temporaryPath;
    int m_fd = -1;
    bool m_ownsDescriptor = false;
};

} // namespace potential::tools
