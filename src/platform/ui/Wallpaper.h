#pragma once
// Setting the desktop wallpaper through the desktop's own tools. Programs run with
// an argument list, never through a shell, so no path can inject a command.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

namespace kalmora {

struct CommandResult {
    bool started = false;
    int exitCode = -1;
    QByteArray output;   // standard output
    QString errorText;   // standard error, or why the program did not run
};

// Runs external programs; tests replace it to see the exact commands.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Is the program on the search path?
    virtual bool available(const QString& program) = 0;
    virtual CommandResult run(const QString& program, const QStringList& arguments) = 0;
};

// The real thing: QProcess with a time limit.
class ProcessRunner : public CommandRunner {
public:
    bool available(const QString& program) override;
    CommandResult run(const QString& program, const QStringList& arguments) override;
};

// The desktop we run on, as XDG_CURRENT_DESKTOP names it (falling back to older variables).
QString CurrentDesktop();

// Shows the picture (made absolute) in the given style: 0 centred, 1 tiled, 2 stretched,
// 6 fit, 10 fill. The desktop's backend is chosen from desktop ("GNOME", "KDE", "XFCE",
// "X-Cinnamon", "MATE", colon-separated lists allowed); when that one is missing or its
// setting cannot be changed (GNOME without a session bus), feh is the next way. Returns
// how it was set ("with feh, as <why the desktop's own way failed>"). Throws
// std::runtime_error naming every way tried and why when nothing could be changed.
QString ApplyWallpaper(const std::string& path, int style, CommandRunner& runner, const QString& desktop);

// Sets the desktop wallpaper; style codes 0 centred, 1 tiled, 2 stretched, 6 fit, 10 fill.
// Returns and throws as ApplyWallpaper does.
QString SetWallpaper(const std::string& path, int style);

} // namespace kalmora
