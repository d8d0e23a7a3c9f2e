#pragma once
// Errors of the file system met by a collection command become a message that says what
// was being done.

#include "foundation/BigIniFile.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"

#include <QString>
#include <string>
#include <system_error>

namespace kalmora {

inline QString inQuotes(const std::string& text) { return QLatin1Char('"') + toQ(text) + QLatin1Char('"'); }

// Runs f; false when it failed (the user has been told).
template <class F>
bool guarded(Dialogs& dialogs, const QString& doing, F&& f)
{
    try {
        f();
        return true;
    } catch (const IniFileError& e) {
        dialogs.showMessage(QStringLiteral("Kalmora could not %1.\n\n%2").arg(doing, toQ(e.what())));
    } catch (const std::system_error& e) {
        dialogs.showMessage(QStringLiteral("Kalmora could not %1.\n\n%2").arg(doing, toQ(e.what())));
    }
    return false;
}

} // namespace kalmora
