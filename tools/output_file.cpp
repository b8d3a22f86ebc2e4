/*
 * Writes the output so that an existing regular file is replaced in one step or left as it was.
 * Open chooses between standard output, a direct write to something that is not a regular file,
 * and a temporary file beside the target. Once the data is written, Commit flushes, closes and
 * renames the temporary over the target. Abandon, which the destructor also runs, closes and
 * removes what Commit has not finished.
 */
#include "tools/output_file.h"

#include "tools/command_line.h"
#include "tools/interrupt_cleanup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <system_error>

namespace potential::tools {

namespace {

constexpr int TemporaryNameAttempts = 100;
constexpr char TemporaryNameLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int TemporaryNameRandomLength = 10;
// Leaves room for the dot, the random part and ".tmp" within the 255 bytes a
// file name may have.
constexpr std::size_t TemporaryNameKeptLength = 200;

std::string SystemText(int error)
{
    return std::generic_category().message(error);
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// Hidden, so a file manager does not show a picture that is still growing.
std::string TemporaryName(const std::string& name, std::mt19937_64& random)
{
    // At most 1 + 200 + 1 + 10 + 4 = 216 bytes, counting the ".tmp" added below.
    std::string result = "." + name.substr(0, TemporaryNameKeptLength) + ".";
    // Both bounds are inclusive. The array holds 62 letters and a terminating null, so sizeof is
    // 63 and the last letter has index 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof TemporaryNameLetters - 2);
    for (int i = 0; i < TemporaryNameRandomLength; ++i)
        result += TemporaryNameLetters[pick(random)];
    return result + ".tmp";
}

// A symbolic link to a regular file is followed, so that the file it names
// is replaced and the link stays.
std::string FollowLink(const std::string& path)
{
    struct stat linkStatus {};
    if (::lstat(path.c_str(), &linkStatus) != 0 || !S_ISLNK(linkStatus.st_mode))
        return path;
    // Given a null buffer, realpath allocates one, which is copied and freed below. It fails when
    // the link's target does not exist, and the link's own path is then used.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

} // namespace

OutputFile::~OutputFile()
{
    Abandon();
}

std::string OutputFile::Describe() const
{
    return m_path == StandardOutputName ? std::string("standard output") : Quoted(m_path);
}

std::optional<std::string> OutputFile::Open(const std::string& path)
{
    m_path = path;
    if (path == StandardOutputName) {
        m_fd = STDOUT_FILENO;
        // The descriptor is borrowed: Abandon will not close it and Commit returns early.
        m_ownsDescriptor = false;
        return std::nullopt;
    }

    // The rename goes to m_target, while m_path keeps the path as given for the messages.
    m_target = FollowLink(path);
    const std::string& target = m_target;
    struct stat status {};
    std::optional<unsigned> keepMode;
    if (::stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return "cannot write " + Quoted(path) + ": " + SystemText(EISDIR);
        // A device or pipe such as /dev/null is opened directly, since a rename would put a
        // regular file in its place. The temporary path stays empty, which tells Commit to skip
        // the rename.
        if (!S_ISREG(status.st_mode)) {
            m_fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (m_fd < 0)
                return "cannot open " + Quoted(path) + ": " + SystemText(errno);
            m_ownsDescriptor = true;
            return std::nullopt;
        }
        // Replacing a file keeps its permissions.
        keepMode = static_cast<unsigned>(status.st_mode & 07777);
    }

    // The temporary goes in the target's own folder because rename cannot cross file systems.
    // "out/a.png" splits into "out/" and "a.png"; a bare name uses ".".
    const std::size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return "cannot write " + Quoted(path) + ": " + SystemText(EISDIR);
    return OpenTemporary(folder, name, keepMode);
}

std::optional<std::string> OutputFile::OpenTemporary(const std::string& folder, const std::string& name,
                                                     std::optional<unsigned> keepMode)
{
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed() ^
                           static_cast<std::uint64_t>(::getpid()));
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";

    // Starting with EEXIST lets the first attempt run. After that, a name clash alone leads to
    // another try; an error such as EACCES ends the loop and is reported.
    int error = EEXIST;
    for (int attempt = 0; attempt < TemporaryNameAttempts && error == EEXIST; ++attempt) {
        const std::string candidate = prefix + TemporaryName(name, random);
        // Registered before the file is created, so it does not exist unregistered even for a
        // moment.
        if (!RegisterTemporaryFile(candidate.c_str()))
            return "cannot create " + Quoted(m_path) + ": " + SystemText(ENAMETOOLONG);
        // O_EXCL: never reuse or follow anything that is already there.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_ownsDescriptor = true;
            m_temporaryPath = candidate;
            // The umask limits the mode given to open but not fchmod, so the old permissions are
            // restored exactly.
            if (keepMode)
                ::fchmod(fd, static_cast<mode_t>(*keepMode));
            return std::nullopt;
        }
        // Saved before the next call can change errno.
        error = errno;
        ForgetTemporaryFile();
    }
    return "cannot create " + Quoted(m_path) + ": " + SystemText(error);
}

std::optional<std::string> OutputFile::Commit()
{
    if (!m_ownsDescriptor)
        return std::nullopt; // standard output: the caller's to close

    // Pipes and terminals cannot be synchronised; that is no failure.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int error = errno;
        Abandon();
        return "cannot write " + Quoted(m_path) + ": " + SystemText(error);
    }
    // The members are cleared before closing, so that Abandon does not close the number again:
    // even a failed close may have released it.
    const int fd = m_fd;
    m_fd = -1;
    m_ownsDescriptor = false;
    if (::close(fd) != 0) {
        const int error = errno;
        Abandon();
        return "cannot write " + Quoted(m_path) + ": " + SystemText(error);
    }
    if (m_temporaryPath.empty())
        return std::nullopt;

    // The data was flushed and closed above, so the target's name passes to a complete file.
    if (::rename(m_temporaryPath.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        Abandon();
        return "cannot create " + Quoted(m_path) + ": " + SystemText(error);
    }
    // With the path cleared, the destructor has nothing left to unlink.
    m_temporaryPath.clear();
    ForgetTemporaryFile();
    return std::nullopt;
}

void OutputFile::Abandon()
{
    if (m_ownsDescriptor && m_fd >= 0)
        ::close(m_fd);
    // These resets make a second call harmless, as when the destructor runs after a failed Commit.
    m_fd = -1;
    m_ownsDescriptor = false;
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        ForgetTemporaryFile();
    }
}

} // namespace potential::tools
