#include "render/output_file.h"

#include "render/command_line.h"
#include "render/interrupt_cleanup.h"
#include "render/output_target.h"
#include "picture/quoted_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <system_error>

namespace potential::render {

using namespace picture;

namespace {

constexpr int TemporaryNameAttempts = 100;
constexpr char TemporaryNameLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int TemporaryNameRandomLength = 10;
// Leaves room for the dot, the random part and ".tmp" within the 255 bytes a
// file name may have.
constexpr std::size_t TemporaryNameKeptLength = 200;
// A replaced file keeps its permissions, but never the set-user-ID,
// set-group-ID or sticky bit: a picture is no program.
constexpr mode_t KeptPermissionBits = 0777;

// Hidden, so a file manager does not show a picture that is still growing.
std::string TemporaryName(const std::string& name, std::mt19937_64& random)
{
    // Appended piece by piece: g++ 12 warns (-Wrestrict) wrongly about the
    // same text built with operator+.
    std::string result = ".";
    result.append(name, 0, TemporaryNameKeptLength);
    result += '.';
    std::uniform_int_distribution<std::size_t> pick(0, sizeof TemporaryNameLetters - 2);
    for (int i = 0; i < TemporaryNameRandomLength; ++i)
        result += TemporaryNameLetters[pick(random)];
    return result + ".tmp";
}

// Takes over what the replaced file had: owner and group where this process
// may give them (root may; others only a group they belong to), then the
// permission bits.
void KeepOwnerAndMode(int fd, const struct stat& replaced)
{
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        const int ignored = ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
        (void)ignored;
    }
    ::fchmod(fd, replaced.st_mode & KeptPermissionBits);
}

// The rename is durable only once the folder's entry is.
int SyncFolder(int folderFd)
{
    if (::fsync(folderFd) != 0 && errno != EINVAL && errno != EROFS)
        return errno;
    return 0;
}

// Read access lets a folder be synchronised; a folder we may only write to
// and search is used all the same, unsynchronised.
int OpenFolder(const std::string& folder, bool& readable)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    readable = fd >= 0;
    if (fd < 0 && errno == EACCES)
        fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

} // namespace

HeldFolder::HeldFolder(const std::string& folder) : m_path(folder), m_fd(OpenFolder(folder, m_readable))
{
}

HeldFolder::~HeldFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

OutputFile::~OutputFile()
{
    Abandon();
}

std::string OutputFile::DescribeOutput(const std::string& path)
{
    return path == StandardOutputName ? std::string("standard output") : QuotedText(path);
}

std::optional<std::string> OutputFile::Failure(const char* verb, int error) const
{
    return std::string(verb) + " " + Describe() + ": " + std::generic_category().message(error);
}

std::optional<std::string> OutputFile::Open(const std::string& path, const HeldFolder* held)
{
    m_path = path;
    if (path == StandardOutputName)
        return UseDescriptor(STDOUT_FILENO);
    // Decided on the path as given: following /dev/stdout would reach the
    // file behind the descriptor and replace it.
    const OutputTarget target = FindOutputTarget(path);
    if (target.descriptor)
        return UseDescriptor(*target.descriptor);
    m_target = target.path;

    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT)
            return Failure("cannot write", errno);
        return OpenTemporary(std::nullopt, held); // a new file, also where a dangling link points
    }
    if (S_ISDIR(status.st_mode))
        return Failure("cannot write", EISDIR);
    if (!S_ISREG(status.st_mode)) {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return Failure("cannot open", errno);
        m_ownsDescriptor = true;
        return std::nullopt;
    }
    // A shell redirection refuses a file its user may not write; so do we,
    // although the folder would let us replace it.
    if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return Failure("cannot write", EACCES);
    return OpenTemporary(status, held);
}

bool OutputFile::IsTerminal() const
{
    return m_fd >= 0 && ::isatty(m_fd) == 1;
}

std::optional<std::string> OutputFile::CheckDestination(const std::string& path)
{
    OutputFile described; // names the path in messages as Open would
    described.m_path = path;
    if (path == StandardOutputName)
        return std::nullopt;
    const OutputTarget target = FindOutputTarget(path);
    if (target.descriptor)
        return std::nullopt;

    // A name longer than the file system allows fails here.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return described.Failure("cannot write", EISDIR);
        if (!S_ISREG(status.st_mode))
            return std::nullopt;
    } else if (errno != ENOENT) {
        return described.Failure("cannot write", errno);
    }
    const std::string name = NameOf(target.path);
    if (name.empty() || name == "." || name == "..")
        return described.Failure("cannot write", EISDIR);
    const std::string folder = FolderOf(target.path);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return described.Failure("cannot create", errno);
    std::mt19937_64 anyLetters;
    const std::size_t temporaryPathLength =
        folder.size() + (folder.ends_with('/') ? 0 : 1) + TemporaryName(name, anyLetters).size();
    if (temporaryPathLength >= PATH_MAX)
        return described.Failure("cannot create", ENAMETOOLONG);
    return std::nullopt;
}

std::optional<std::string> OutputFile::UseDescriptor(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        return Failure("cannot write", EBADF);
    m_fd = fd;
    m_ownsDescriptor = false;
    return std::nullopt;
}

std::optional<std::string> OutputFile::OpenTemporary(const std::optional<struct stat>& replaced, const HeldFolder* held)
{
    const std::string name = NameOf(m_target);
    if (name.empty() || name == "." || name == "..")
        return Failure("cannot write", EISDIR);
    const std::string folder = FolderOf(m_target);
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";

    if (held && held->m_fd >= 0 && held->m_path == folder) {
        m_folderFd = ::fcntl(held->m_fd, F_DUPFD_CLOEXEC, 0);
        m_folderReadable = held->m_readable;
    } else {
        m_folderFd = OpenFolder(folder, m_folderReadable);
    }
    if (m_folderFd < 0)
        return Failure("cannot create", errno);

    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed() ^
                           static_cast<std::uint64_t>(::getpid()));
    int error = EEXIST;
    for (int attempt = 0; attempt < TemporaryNameAttempts && error == EEXIST; ++attempt) {
        const std::string candidate = TemporaryName(name, random);
        if (prefix.size() + candidate.size() >= PATH_MAX || !RegisterTemporaryFile(m_folderFd, candidate.c_str())) {
            error = ENAMETOOLONG;
            break;
        }
        // O_EXCL: never reuse or follow anything that is already there.
        const int fd =
            ::openat(m_folderFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_ownsDescriptor = true;
            m_temporaryName = candidate;
            if (replaced)
                KeepOwnerAndMode(fd, *replaced);
            return std::nullopt;
        }
        error = errno;
        ForgetTemporaryFile();
    }
    CloseFolder();
    return Failure("cannot create", error);
}

void OutputFile::CloseFolder()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
    m_folderReadable = false;
}

std::optional<std::string> OutputFile::Commit()
{
    if (!m_ownsDescriptor)
        return std::nullopt; // a descriptor we were given: the caller's to close

    // Pipes and terminals cannot be synchronised; that is no failure.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int error = errno;
        Abandon();
        return Failure("cannot write", error);
    }
    const int fd = m_fd;
    m_fd = -1;
    m_ownsDescriptor = false;
    if (::close(fd) != 0) {
        const int error = errno;
        Abandon();
        return Failure("cannot write", error);
    }
    if (m_temporaryName.empty())
        return std::nullopt;

    if (::renameat(m_folderFd, m_temporaryName.c_str(), m_folderFd, NameOf(m_target).c_str()) != 0) {
        const int error = errno;
        Abandon();
        return Failure("cannot create", error);
    }
    m_temporaryName.clear();
    ForgetTemporaryFile();
    const int error = m_folderReadable ? SyncFolder(m_folderFd) : 0;
    CloseFolder();
    if (error)
        return Failure("cannot write", error);
    return std::nullopt;
}

void OutputFile::Abandon()
{
    if (m_ownsDescriptor && m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_ownsDescriptor = false;
    if (!m_temporaryName.empty()) {
        ::unlinkat(m_folderFd, m_temporaryName.c_str(), 0);
        m_temporaryName.clear();
        ForgetTemporaryFile();
    }
    CloseFolder();
}

} // namespace potential::render
