#pragma once
// Lines of a multi-line box as the file stores them: an empty box has none, and a final
// line break adds no empty line.

#include "platform/QtBridge.h"

#include <QString>
#include <string>
#include <vector>

namespace kalmora {

inline std::vector<std::string> textLines(const QString& text)
{
    std::vector<std::string> lines;
    if (text.isEmpty())
        return lines;
    QStringList parts = text.split(QLatin1Char('\n'));
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    for (QString& p : parts) {
        if (p.endsWith(QLatin1Char('\r')))
            p.chop(1);
        lines.push_back(fromQ(p));
    }
    return lines;
}

inline QString joinLines(const std::vector<std::string>& lines)
{
    QStringList parts;
    for (const std::string& l : lines)
        parts << toQ(l);
    return parts.join(QLatin1Char('\n'));
}

} // namespace kalmora
