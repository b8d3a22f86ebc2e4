// The shell quoting from any bytes: the word holds only printable ASCII
// (and a newline, which the field rules refuse before any word is made),
// and a POSIX shell's reading of it, by the rules of the few forms it uses,
// gives the bytes back.

#include "fuzz_check.h"
#include "picture/shell_word.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace fuzz_reference;

namespace {

// A word as sh reads it, for the forms a word may take: characters that
// need no quoting, '...', \c outside quotes, and "$(printf 'FORMAT')" whose
// format holds only \NNN octal escapes. Anything else is no such word.
std::optional<std::string> ShellRead(std::string_view word)
{
    constexpr std::string_view Plain = "_-.,+/=:@%";
    constexpr std::string_view Substitution = "\"$(printf '";
    std::string text;
    std::size_t at = 0;
    while (at < word.size()) {
        const char c = word[at];
        if (c == '\'') {
            const std::size_t end = word.find('\'', at + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            text.append(word.substr(at + 1, end - at - 1));
            at = end + 1;
        } else if (c == '\\') {
            if (at + 1 == word.size() || word[at + 1] == '\n')
                return std::nullopt;
            text += word[at + 1];
            at += 2;
        } else if (word.substr(at).starts_with(Substitution)) {
            at += Substitution.size();
            while (at < word.size() && word[at] == '\\') {
                if (at + 4 > word.size())
                    return std::nullopt;
                int value = 0;
                for (std::size_t i = at + 1; i < at + 4; ++i) {
                    if (word[i] < '0' || word[i] > '7')
                        return std::nullopt;
                    value = value * 8 + (word[i] - '0');
                }
                if (value > 0377)
                    return std::nullopt;
                text += static_cast<char>(value);
                at += 4;
            }
            if (!word.substr(at).starts_with("')\""))
                return std::nullopt;
            at += 3;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   Plain.find(c) != std::string_view::npos) {
            text += c;
            ++at;
        } else {
            return std::nullopt; // a blank, a quote of another kind, a character sh acts on
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string word = potential::picture::ShellWord(text);
    Check(!word.empty(), "a word is never empty");
    for (const char c : word)
        Check(c == '\n' || (c >= 0x20 && c < 0x7F), "only printable ASCII");
    // The substitution drops a trailing newline: a newline stays inside quotes.
    const std::optional<std::string> read = ShellRead(word);
    Check(read.has_value(), "a word of the known forms");
    Check(*read == text, "the shell reads the text back");
    return 0;
}
