#pragma once

#include <QString>

#include <string_view>

namespace potential::ui {

// The program's own texts (messages, captions, labels) are UTF-8 literals.
inline QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace potential::ui
