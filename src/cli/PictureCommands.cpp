/*
 * Runs info and thumbnail on the pictures named on the command line. runPictureCommand parses the
 * arguments and checks them before any picture is read; the work then goes to runInfo or
 * runThumbnail. Both map the paths over the cores with QtConcurrent and wait for the end, and
 * because the results keep the order of the paths, one loop afterwards reports them in the order
 * given. A picture that fails is named on standard error, the others are still handled, and the
 * status becomes 1; bad arguments give 2.
 */
#include "cli/PictureCommands.h"

#include "pictures/PictureReader.h"
#include "pictures/ThumbnailCache.h"
#include "pictures/ThumbnailLoader.h"
#include "pictures/ThumbnailPng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kalmora::cli {

namespace {

// The same values as in CliOutput.h, which is not included here; main returns either set as the
// exit status, so they must stay equal.
constexpr int kOk = 0, kProblems = 1, kError = 2;

int usage(const std::string& message)
{
    std::fprintf(stderr, "kalmora-cli: %s\n", message.c_str());
    return kError;
}

// Quotes and backslashes get a backslash; control bytes become escapes of four hex digits, a
// newline (0x0a) u000a after a backslash. Seven bytes of buf are used: six characters and the
// terminator.
std::string json(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Qt gets the name decoded from the bytes of the argument; messages and JSON use the bytes as
// given.
QString fromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

int runInfo(const std::vector<std::string>& pictures, bool asJson)
{
    std::vector<QString> paths;
    for (const std::string& p : pictures)
        paths.push_back(fromLocal(p));
    // infos[i] belongs to pictures[i]: blockingMapped returns one result per path, in the order of
    // the paths.
    const std::vector<PictureInfo> infos = QtConcurrent::blockingMapped(paths, [](const QString& p) { return readPictureInfo(p); });
    int status = kOk;
    std::string out = "[";
    // Not i: when the first picture fails, the second is the first object written, and a comma
    // chosen by i > 0 would open the array with one.
    bool first = true;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const PictureInfo& info = infos[i];
        if (!info.ok) {
            std::fprintf(stderr, "kalmora-cli: %s: %s\n", pictures[i].c_str(), info.error.toStdString().c_str());
            status = kProblems;
            continue;
        }
        if (asJson) {
            out += std::string(first ? "" : ",") + "{\"path\":" + json(pictures[i]) + ",\"type\":" + json(info.type.toStdString())
                + ",\"width\":" + std::to_string(info.shownSize.width()) + ",\"height\":"
                + std::to_string(info.shownSize.height()) + ",\"frames\":" + std::to_string(info.frames)
                + ",\"icc\":" + (info.icc ? "true" : "false") + "}";
            first = false;
        } else {
            std::printf("%s: %s, %d x %d, %d frame%s, %s\n", pictures[i].c_str(), info.type.toStdString().c_str(),
                        info.shownSize.width(), info.shownSize.height(), info.frames, info.frames == 1 ? "" : "s",
                        info.icc ? "colour profile" : "no colour profile");
        }
    }
    if (asJson)
        std::printf("%s]\n", out.c_str());
    return status;
}

int runThumbnail(const std::vector<std::string>& pictures, int size, const std::string& outDir, bool toCache)
{
    std::vector<QString> paths;
    for (const std::string& p : pictures)
        paths.push_back(fromLocal(p));
    const QString out = fromLocal(outDir);
    // The cache lives until the function returns and blockingMapped waits for all workers, so the
    // plain pointer they share stays valid.
    const auto cache = toCache ? std::make_unique<ThumbnailCache>() : nullptr;
    const ThumbnailCache* shared = cache.get();
    // One picture per core, as the thumbnail page decodes them.
    const std::vector<QString> errors = QtConcurrent::blockingMapped(paths, [&](const QString& path) -> QString {
        if (shared) {
            const ThumbResult thumb = makeThumbnail({0, path, true}, size, shared);
            return thumb.ok ? QString() : thumb.error;
        }
        const FittedPicture picture = loadPictureWithin(path, size);
        if (picture.image.isNull())
            return picture.error.isEmpty() ? QStringLiteral("Cannot read the picture") : picture.error;
        // completeBaseName cuts only the last extension: trip.day1.jpg becomes trip.day1.png.
        const QString target = QDir(out).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".png"));
        // The cache's own writer: the toolkit's deflates at its default level, which costs
        // a small picture as much again as decoding it.
        const QByteArray png = encodeThumbnailPng(picture.image, {});
        // QSaveFile writes to a temporary file, and only commit gives it the target's name; when
        // an earlier step fails, a file already there stays as it was.
        QSaveFile file(target);
        if (png.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
            return QStringLiteral("Cannot write %1").arg(target);
        return {};
    });
    int status = kOk;
    for (size_t i = 0; i < pictures.size(); ++i)
        if (!errors[i].isEmpty()) {
            std::fprintf(stderr, "kalmora-cli: %s: %s\n", pictures[i].c_str(), errors[i].toStdString().c_str());
            status = kProblems;
        }
    return status;
}

} // namespace

// main sends a command here only when this says yes, so a new picture command must be added here,
// to the help text and to runPictureCommand.
bool isPictureCommand(const std::string& command)
{
    return command == "info" || command == "thumbnail";
}

std::string pictureCommandHelp(const std::string& command)
{
    if (command == "info")
        return "Usage: kalmora-cli info PICTURE... [--json]\n"
               "\n"
               "For each picture: its type, its width and height as shown (turned upright), its\n"
               "number of frames and whether it carries a colour profile. With --json an array of\n"
               "objects with the keys path, type, width, height, frames and icc. A picture that\n"
               "cannot be read is named on standard error with the reason.\n"
               "Exit status: 0 all read, 1 some could not be read, 2 error.\n";
    if (command == "thumbnail")
        return "Usage: kalmora-cli thumbnail PICTURE... --size N (--out DIR | --cache)\n"
               "\n"
               "Writes each picture fitted into N x N pixels (never enlarged), upright and in\n"
               "sRGB, as DIR/NAME.png, NAME being the picture's file name without its extension.\n"
               "With --cache the desktop's shared thumbnail cache is filled instead, with the\n"
               "files the thumbnail page would write.\n"
               "Exit status: 0 all written, 1 some pictures could not be read, 2 error.\n";
    return {};
}

int runPictureCommand(int argc, char** argv)
{
    const std::string command = argv[1];
    std::vector<std::string> pictures;
    bool asJson = false, toCache = false;
    int size = 0;
    std::string outDir;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(pictureCommandHelp(command).c_str(), stdout);
            return kOk;
        }
        if (a == "--json" && command == "info") {
            asJson = true;
        } else if (a == "--cache" && command == "thumbnail") {
            toCache = true;
        } else if ((a == "--size" || a == "--out") && command == "thumbnail") {
            // The value is the next argument, whatever it looks like, and ++i keeps the loop from
            // reading it again as a picture.
            if (i + 1 >= argc)
                return usage(a + " needs a value");
            const std::string value = argv[++i];
            if (a == "--out") {
                outDir = value;
            } else {
                char* end = nullptr;
                const long n = std::strtol(value.c_str(), &end, 10);
                // strtol must use up the whole value: "640px" stops at 'p' and is refused, as are
                // 0 and 4097 by the range.
                if (value.empty() || *end || n < 1 || n > 4096)
                    return usage("--size takes a number of pixels from 1 to 4096");
                size = int(n);
            }
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return usage("unknown option " + a + " (see kalmora-cli " + command + " --help)");
        } else {
            pictures.push_back(a);
        }
    }
    if (pictures.empty())
        return usage(command + " takes one or more pictures (see kalmora-cli " + command + " --help)");
    // A picture that cannot be read is reported once, by us, not by the decoder as well.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    if (command == "info")
        return runInfo(pictures, asJson);
    // 0 can only mean that --size was not given, since the parser accepts nothing below 1.
    if (size == 0)
        return usage("thumbnail needs --size N");
    // True when both or neither were given: no --cache and no --out is false == false, both
    // together true == true.
    if (toCache == !outDir.empty())
        return usage("thumbnail needs either --out DIR or --cache");
    // The folder must exist; nothing here creates it.
    if (!toCache && !QFileInfo(fromLocal(outDir)).isDir())
        return usage(outDir + ": not a folder");
    return runThumbnail(pictures, size, outDir, toCache);
}

} // namespace kalmora::cli
