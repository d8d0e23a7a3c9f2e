#pragma once
// User texts (file names above all) shown in tooltips: never read as markup.

#include <QString>
#include <QTextDocument>

namespace kalmora {

inline QString ToolTipText(const QString& text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace kalmora
