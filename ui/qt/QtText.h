// Wide text and Qt's strings hold the same UTF-16 code units, so both ways are plain copies.
#pragma once

#include <QString>

#include "text/WideText.h"

namespace sortiebook {

inline QString ToQString(WideView text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline WideText FromQString(const QString& text) {
    return WideText(reinterpret_cast<const char16_t*>(text.utf16()),
                    static_cast<std::size_t>(text.size()));
}

}  // namespace sortiebook
