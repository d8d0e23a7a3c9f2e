/*
 * Sets the desktop picture by running the desktop's own command-line tool, with feh as the second
 * way. SetWallpaper supplies a ProcessRunner and the desktop name from the environment;
 * ApplyWallpaper checks the style and the file, picks a backend and passes the runner to it.
 * Backends send their commands through a Session, which turns a failed command into
 * std::runtime_error. ApplyWallpaper catches that, notes the reason and goes on to feh, so an
 * exception leaves it only when the input is bad or no way worked. With a QCoreApplication
 * present, the real runner must be used from a thread other than the application's.
 */
#include "platform/ui/Wallpaper.h"

#include "platform/QtBridge.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <functional>
#include <stdexcept>

namespace kalmora {

namespace {

// None also stands for a desktop name that backendOf does not know; ApplyWallpaper then has only
// feh to try.
enum class Backend { None, Gnome, Cinnamon, Mate, Kde, Xfce };

// One style in the words of each tool, so the backends need no switch of their own. The pointers
// refer to string literals, so copies of the struct stay valid.
struct StyleNames {
    const char* gsettings; // picture-options of the GNOME family
    int kdeFillMode;       // Image.FillMode of the Plasma image wallpaper
    int xfceStyle;         // image-style of xfdesktop
    const char* fehOption;
};

// Style 10, for example, gives "zoom", 2, 5 and "--bg-fill". A code outside the five cases, such
// as 3, throws, and ApplyWallpaper calls this first, so no program has run by then.
StyleNames styleNames(int style)
{
    switch (style) {
    case 0: return {"centered", 6, 1, "--bg-center"};
    case 1: return {"wallpaper", 3, 2, "--bg-tile"};
    case 2: return {"stretched", 0, 3, "--bg-scale"};
    case 6: return {"scaled", 1, 4, "--bg-max"};
    case 10: return {"zoom", 2, 5, "--bg-fill"};
    }
    throw std::runtime_error("Unknown wallpaper style code " + std::to_string(style));
}

Backend backendOf(const QString& desktop)
{
    // Names are compared whole and in upper case: "ubuntu:GNOME" becomes UBUNTU and GNOME, which
    // gives Gnome. When a list names several desktops, the order of the tests below decides, not
    // the order in the list: "GNOME:KDE" gives Kde.
    const QStringList names = desktop.toUpper().split(':', Qt::SkipEmptyParts);
    const auto has = [&](const char* name) { return names.contains(QLatin1String(name)); };
    if (has("X-CINNAMON") || has("CINNAMON"))
        return Backend::Cinnamon;
    if (has("MATE"))
        return Backend::Mate;
    if (has("KDE"))
        return Backend::Kde;
    if (has("XFCE"))
        return Backend::Xfce;
    if (has("GNOME") || has("UNITY") || has("BUDGIE") || has("PANTHEON") || has("UBUNTU"))
        return Backend::Gnome;
    return Backend::None;
}

// A GVariant string literal, so gsettings never has to guess what the text means.
QString gvariantString(const QString& text)
{
    QString quoted = text;
    // Backslashes are doubled before the quotes are escaped. In the other order the backslash put
    // before a quote would itself be doubled, and the quote would end the literal early. The text
    // it's becomes 'it\'s'.
    quoted.replace('\\', QLatin1String("\\\\")).replace('\'', QLatin1String("\\'"));
    return '\'' + quoted + '\'';
}

QString jsString(const QString& text)
{
    QString quoted = text;
    // Backslashes go first here too, for the same reason. A raw line break would end a JavaScript
    // string literal, so it is written as \n.
    quoted.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\"")).replace('\n', QLatin1String("\\n"));
    return '"' + quoted + '"';
}

// Runs the commands of one backend and names that backend in the errors. It keeps only a reference
// to the runner, which has to outlive it.
class Session {
public:
    Session(CommandRunner& runner, QString backendName) : runner_(runner), name_(std::move(backendName)) {}

    // Returns the standard output of a command that ended with exit code 0 and throws otherwise,
    // so a backend stops at its first failing command.
    QByteArray run(const QString& program, const QStringList& arguments)
    {
        const CommandResult result = runner_.run(program, arguments);
        // Without a session bus gsettings exits 0 all the same, having written to memory or
        // failed to reach dconf: nothing changed.
        if (program == QLatin1String("gsettings")
            && (result.errorText.contains(QLatin1String("'memory' GSettings backend"))
                || result.errorText.contains(QLatin1String("failed to commit changes to dconf"))))
            throw std::runtime_error(fromQ(QString("Could not set the wallpaper with %1: the desktop's settings "
                                                   "cannot be reached (no session bus), the change would not be kept")
                                               .arg(name_)));
        // A program that was killed or crashed has started set but still the initial exit code of
        // -1, so the second test catches it.
        if (!result.started || result.exitCode != 0) {
            // The reason is the program's own error text if it gave one, then its exit code, then
            // the plain fact that it did not start.
            QString why = result.errorText.trimmed();
            if (why.isEmpty())
                why = result.started ? QString("exit code %1").arg(result.exitCode) : QString("it did not start");
            throw std::runtime_error(fromQ(QString("Could not set the wallpaper with %1: %2").arg(name_, why)));
        }
        return result.output;
    }

private:
    CommandRunner& runner_;
    QString name_;
};

void applyGSettings(CommandRunner& runner, Backend backend, const QString& file, const StyleNames& style)
{
    Session session(runner, "gsettings");
    const QString schema = backend == Backend::Cinnamon ? "org.cinnamon.desktop.background"
                           : backend == Backend::Mate   ? "org.mate.background"
                                                        : "org.gnome.desktop.background";
    // The key list is asked for before anything is set: it tells whether the dark-style key
    // exists, and a failure here throws while the settings are still untouched.
    const QStringList keys = QString::fromUtf8(session.run("gsettings", {"list-keys", schema})).split('\n');
    session.run("gsettings", {"set", schema, "picture-options", style.gsettings});
    // MATE's key takes a plain path where the other two schemas take a URI, and there is no
    // dark-style key to set, so its branch ends here.
    if (backend == Backend::Mate) {
        session.run("gsettings", {"set", schema, "picture-filename", gvariantString(file)});
        return;
    }
    const QString uri = gvariantString(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    session.run("gsettings", {"set", schema, "picture-uri", uri});
    // The dark-style picture exists from GNOME 42 on; without it the dark style keeps the old one.
    if (keys.contains("picture-uri-dark"))
        session.run("gsettings", {"set", schema, "picture-uri-dark", uri});
}

void applyPlasma(CommandRunner& runner, const QString& qdbus, const QString& file, const StyleNames& style)
{
    Session session(runner, qdbus);
    // Plasma runs this script itself, and the loop changes each desktop it reports. The plugin and
    // the config group are set before writeConfig, because writeConfig writes into the group that
    // is current at that moment.
    const QString script =
        QString("var all = desktops();\n"
                "for (var i = 0; i < all.length; i++) {\n"
                "    var d = all[i];\n"
                "    d.wallpaperPlugin = \"org.kde.image\";\n"
                "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                "    d.writeConfig(\"Image\", %1);\n"
                "    d.writeConfig(\"FillMode\", %2);\n"
                "}\n")
            .arg(jsString(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)))
            .arg(style.kdeFillMode);
    session.run(qdbus, {"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", script});
}

// Xfce keeps a picture for each monitor and workspace, so the channel's properties are listed
// first and each last-image found there gets the file, along with the image-style next to it.
void applyXfce(CommandRunner& runner, const QString& file, const StyleNames& style)
{
    Session session(runner, "xfconf-query");
    const QString channel = "xfce4-desktop";
    QStringList images;
    for (const QString& line : QString::fromUtf8(session.run("xfconf-query", {"-c", channel, "-l"})).split('\n')) {
        // Trimming leaves the bare property name to compare; the empty piece after the last line
        // break fails the prefix test and drops out.
        const QString property = line.trimmed();
        if (property.startsWith("/backdrop/") && property.endsWith("/last-image"))
            images << property;
    }
    if (images.isEmpty()) {
        // A desktop never configured has no properties yet: make the usual first one.
        const QString base = "/backdrop/screen0/monitor0/workspace0/";
        // xfconf-query sets only properties that exist unless -n is given, and -n needs the type,
        // hence -t here and not in the loop below.
        session.run("xfconf-query", {"-c", channel, "-p", base + "last-image", "-n", "-t", "string", "-s", file});
        session.run("xfconf-query", {"-c", channel, "-p", base + "image-style", "-n", "-t", "int", "-s",
                                     QString::number(style.xfceStyle)});
        return;
    }
    for (const QString& image : images) {
        // Cuts the 10 characters of "last-image" and keeps the slash:
        // "/backdrop/screen0/monitor0/workspace0/last-image" gives
        // "/backdrop/screen0/monitor0/workspace0/", ready for the sibling property's name.
        const QString base = image.left(image.size() - int(qstrlen("last-image")));
        session.run("xfconf-query", {"-c", channel, "-p", image, "-s", file});
        session.run("xfconf-query", {"-c", channel, "-p", base + "image-style", "-s", QString::number(style.xfceStyle)});
    }
}

// The order of programs is the order of preference; an empty string means that none was found.
QString firstAvailable(CommandRunner& runner, const QStringList& programs)
{
    for (const QString& program : programs)
        if (runner.available(program))
            return program;
    return {};
}

} // namespace

bool ProcessRunner::available(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Failures come back in the result, not as exceptions. exitCode leaves -1 only after a normal
// exit, so a caller has to look at started and exitCode together.
CommandResult ProcessRunner::run(const QString& program, const QStringList& arguments)
{
    CommandResult result;
    // It waits for the desktop's tool, up to seconds: a worker's part (the wallpaper job),
    // never the window's.
    const QCoreApplication* app = QCoreApplication::instance();
    // Without a QCoreApplication object there is no window to hold up, and the check is passed
    // over.
    if (app && QThread::currentThread() == app->thread()) {
        result.errorText = program + " was not run: the window does not wait for other programs";
        return result;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(5000)) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    // A program over the limit is killed and then waited for, so that it has normally ended before
    // the QProcess object goes away. The three waits add up to at most 5 + 20 + 2 = 27 seconds.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
        result.errorText = program + " did not finish in time";
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.errorText = QString::fromLocal8Bit(process.readAllStandardError());
    // After a crash the exit code has no meaning, so it is left at -1 and the caller sees a
    // failure. The program's own error text is kept when there is some.
    if (process.exitStatus() == QProcess::CrashExit) {
        if (result.errorText.trimmed().isEmpty())
            result.errorText = program + " crashed";
        return result;
    }
    result.exitCode = process.exitCode();
    return result;
}

// The first variable with a non-empty value wins. The two session markers after the loop count by
// being set, whatever they hold. An empty result leads ApplyWallpaper to feh alone.
QString CurrentDesktop()
{
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    if (qEnvironmentVariableIsSet("KDE_FULL_SESSION"))
        return "KDE";
    if (qEnvironmentVariableIsSet("GNOME_DESKTOP_SESSION_ID"))
        return "GNOME";
    return {};
}

QString ApplyWallpaper(const std::string& path, int style, CommandRunner& runner, const QString& desktop)
{
    const StyleNames names = styleNames(style);
    const QFileInfo info(pathToQ(path));
    if (!info.isFile())
        throw std::runtime_error("Cannot set the wallpaper: " + path + " is not a file");
    // The desktop's processes do not share this program's working directory, and a file URL needs
    // a full path, so a relative path is made absolute before any tool gets it.
    const QString file = info.absoluteFilePath();
    QStringList tried;   // the ways looked for and not there
    QStringList failed;  // the ways that were there and failed, with why
    // The desktop's own setting first; when it cannot be changed, the next way that works.
    const auto attempt = [&](const std::function<void()>& apply) {
        // Only std::runtime_error, which Session throws, counts as a way that failed; another kind
        // of exception passes through to the caller.
        try {
            apply();
            return true;
        } catch (const std::runtime_error& e) {
            failed << toQ(e.what());
            return false;
        }
    };
    // When an earlier way failed, its reason is added to the success text, so the caller can show
    // why the desktop's own setting was not used.
    const auto done = [&](const QString& way) {
        return failed.isEmpty() ? QString("with %1").arg(way)
                                : QString("with %1, as %2").arg(way, failed.join("; "));
    };
    // A case returns only on success. Otherwise it has added to tried or failed, and the break
    // leads on to feh.
    switch (backendOf(desktop)) {
    case Backend::Gnome:
    case Backend::Cinnamon:
    case Backend::Mate:
        if (!runner.available("gsettings"))
            tried << "gsettings";
        else if (attempt([&] { applyGSettings(runner, backendOf(desktop), file, names); }))
            return done("gsettings");
        break;
    case Backend::Kde:
        // The tool's name differs between installations, so four names are looked for. The
        // variable stays in scope in the else branch, which runs the name that was found.
        if (const QString qdbus = firstAvailable(runner, {"qdbus", "qdbus6", "qdbus-qt6", "qdbus-qt5"}); qdbus.isEmpty())
            tried << "qdbus";
        else if (attempt([&] { applyPlasma(runner, qdbus, file, names); }))
            return done(qdbus);
        break;
    case Backend::Xfce:
        if (!runner.available("xfconf-query"))
            tried << "xfconf-query";
        else if (attempt([&] { applyXfce(runner, file, names); }))
            return done("xfconf-query");
        break;
    case Backend::None:
        break;
    }
    if (!runner.available("feh"))
        tried << "feh";
    else if (attempt([&] { Session(runner, "feh").run("feh", {names.fehOption, file}); }))
        return done("feh");
    // Real failures take precedence in the message; programs that were not found are added in
    // brackets.
    if (!failed.isEmpty())
        throw std::runtime_error(fromQ(failed.join("; ")
                                       + (tried.isEmpty() ? QString() : QString(" (not found: %1)").arg(tried.join(", ")))));
    // Reached only when nothing could even be attempted, so tried holds at least feh.
    const QString where = desktop.isEmpty() ? QString("this desktop") : QString("the %1 desktop").arg(desktop);
    throw std::runtime_error(fromQ(QString("No way to set the wallpaper on %1 was found (looked for %2)")
                                       .arg(where, tried.join(", "))));
}

QString SetWallpaper(const std::string& path, int style)
{
    // On the application's thread ProcessRunner refuses to run anything, so each attempt fails
    // there and this ends in an exception.
    ProcessRunner runner;
    return ApplyWallpaper(path, style, runner, CurrentDesktop());
}

} // namespace kalmora
