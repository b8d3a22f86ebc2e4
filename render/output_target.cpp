/*
 * Decides whether an output path means a descriptor that is already open or a file, and follows
 * symbolic links to find out. Each round first tests the path as text for a descriptor name, and
 * only then asks the file system whether it is a link. A link's target becomes the path of the
 * next round, so a descriptor name is recognised at any step of the chain. Both helpers at the end
 * split a path at its last slash, and the link loop uses the folder one for relative targets.
 */
#include "render/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>

namespace potential::render {

namespace {

// The kernel's own limit on links in one lookup.
constexpr int MostLinksFollowed = 40;

struct DescriptorName {
    std::string_view path;
    int descriptor;
};
constexpr std::array<DescriptorName, 3> StandardStreamNames{{
    {"/dev/stdin", 0},
    {"/dev/stdout", 1},
    {"/dev/stderr", 2},
}};

// Decimal digits only, no sign, no leading zero except "0" itself, no overflow.
std::optional<long> DecimalNumber(std::string_view text)
{
    // from_chars itself accepts a minus sign and leading zeros, so "-1" and "007" are turned away
    // here.
    if (text.empty() || text.front() < '0' || text.front() > '9' || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must reach the end of the text: "3/x" starts with a valid 3 but is no number.
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The N of FOLDER/N, when path starts with folder.
std::optional<int> DescriptorIn(std::string_view path, std::string_view folder)
{
    // The folder includes its closing slash, so only the number may follow: "/dev/fd/3" gives 3,
    // "/dev/fd/" gives nothing.
    if (!path.starts_with(folder))
        return std::nullopt;
    const std::optional<long> number = DecimalNumber(path.substr(folder.size()));
    // A long can hold more than an int, and the cast below would change such a number.
    if (!number || *number > INT_MAX)
        return std::nullopt;
    return static_cast<int>(*number);
}

std::optional<std::string> ReadLink(const std::string& path)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    // readlink cuts a long target without an error, so a result that fills the buffer may be
    // incomplete and counts as a failure.
    if (length < 0 || static_cast<std::size_t>(length) >= target.size())
        return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    return target;
}

} // namespace

std::optional<int> NamedDescriptor(std::string_view path, long processId)
{
    for (const DescriptorName& name : StandardStreamNames) {
        if (path == name.path)
            return name.descriptor;
    }
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (const auto descriptor = DescriptorIn(path, folder))
            return descriptor;
    }
    constexpr std::string_view processes = "/proc/";
    if (!path.starts_with(processes))
        return std::nullopt;
    const std::string_view rest = path.substr(processes.size());
    const std::size_t slash = rest.find('/');
    // An empty optional is never equal to processId, so a part that is no number ends here too.
    // For process 42, "/proc/42/fd/1" leaves "/fd/1", which names descriptor 1.
    if (slash == std::string_view::npos || DecimalNumber(rest.substr(0, slash)) != processId)
        return std::nullopt;
    return DescriptorIn(rest.substr(slash), "/fd/");
}

OutputTarget FindOutputTarget(const std::string& path)
{
    const long processId = ::getpid();
    std::string current = path;
    // The bound is inclusive, so that the target of the fortieth link is still examined.
    for (int links = 0; links <= MostLinksFollowed; ++links) {
        if (const auto descriptor = NamedDescriptor(current, processId))
            return {descriptor, current};
        struct stat status {};
        // lstat looks at the link itself, where stat would already have followed it. A path that
        // does not exist also ends the chain here, as the file to create.
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return {std::nullopt, current};
        const std::optional<std::string> target = ReadLink(current);
        if (!target || target->empty())
            return {std::nullopt, current};
        // A relative target counts from the link's own folder.
        if (target->front() == '/') {
            current = *target;
        } else {
            const std::string folder = FolderOf(current);
            // The link "out/latest.png" with target "a.png" gives "out/a.png". The folder "/"
            // already ends with its slash and gets no second one.
            current = folder.ends_with('/') ? folder + *target : folder + "/" + *target;
        }
    }
    return {std::nullopt, path};
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a.png" the text before the slash is empty, which would no longer mean the root.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // A path that ends with a slash has an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace potential::render
