#include "pictures/ThumbnailCache.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileDescriptor.h"
#include "foundation/Paths.h"
#include "pictures/ThumbnailPng.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

namespace {

const char* const kUri = "Thumb::URI";
const char* const kMTime = "Thumb::MTime";
const char* const kSize = "Thumb::Size";
const char* const kWidth = "Thumb::Image::Width";
const char* const kHeight = "Thumb::Image::Height";

QString envFolder(const char* name, const char* fallbackBelowHome)
{
    const QByteArray value = qgetenv(name);
    if (!value.isEmpty() && value.startsWith('/'))
        return QFile::decodeName(value);
    return QDir::homePath() + QLatin1String(fallbackBelowHome);
}

// Bytes the desktop's file managers leave as they are in the path of a file URI;
// everything else is written as %XX with upper-case digits.
bool keptInUri(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("!$&'()*+,-./:=@_~", c) != nullptr && c != 0;
}

bool under(const std::string& path, const QString& folder)
{
    const std::string f = QFile::encodeName(folder).toStdString();
    return path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/';
}

// Into a buffer the caller may reuse; false (and into empty) when not a regular file of
// at most 16 MB or not readable. A pipe planted under a cache name cannot hang us.
bool readSmallFile(const QString& file, QByteArray& into)
{
    into.resize(0);
    struct stat st {};
    Result<UniqueFd> opened = OpenRegularFileForReading(QFile::encodeName(file).toStdString(), &st);
    if (!opened || st.st_size > (16 << 20))
        return false;
    const UniqueFd fd = std::move(opened.value());
    into.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < into.size()) {
        const ssize_t n = ::read(fd.get(), into.data() + done, size_t(into.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    into.resize(done);
    return done == qsizetype(st.st_size);
}

QByteArray readSmallFile(const QString& file)
{
    QByteArray bytes;
    return readSmallFile(file, bytes) ? bytes : QByteArray();
}

PngText readPngText(const QString& file) { return walkPng(readSmallFile(file), false).text; }

QString keyOf(const PngText& text, const char* key)
{
    const auto it = text.find(QByteArray(key));
    return it == text.end() ? QString() : it->second;
}

bool validKeys(const PngText& text, const QString& uri, const ThumbnailCache::Stamp& stamp)
{
    if (keyOf(text, kUri) != uri)
        return false;
    bool ok = false;
    if (keyOf(text, kMTime).toLongLong(&ok) != stamp.mtime || !ok)
        return false;
    const QString size = keyOf(text, kSize);
    return size.isEmpty() || size.toLongLong() == stamp.size;
}

PngText stampText(const QString& uri, const ThumbnailCache::Stamp& stamp)
{
    return {{kUri, uri}, {kMTime, QString::number(stamp.mtime)}, {kSize, QString::number(stamp.size)}};
}

bool makeFolder(const QString& folder)
{
    // The cache holds what the user looked at: owner only, as the shared rules ask.
    if (!QDir().mkpath(folder))
        return false;
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EPERM;
}

// Leftovers of a writer killed in the middle are removed the first time this run writes
// into their folder; pool threads write at once, so the set of swept folders is guarded.
void sweepOnce(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        const std::lock_guard lock(mutex);
        if (!swept.insert(folder).second)
            return;
    }
    RemoveStaleTemporaryFilesOf(folder, {});
}

} // namespace

ThumbnailCache::ThumbnailCache(QString root) : root_(std::move(root)) {}

QString ThumbnailCache::defaultRoot()
{
    return envFolder("XDG_CACHE_HOME", "/.cache") + QLatin1String("/thumbnails");
}

QString ThumbnailCache::uriOf(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray uri = "file://";
    uri.reserve(int(path.size()) + 16);
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptInUri(c)) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return QString::fromLatin1(uri);
}

QString ThumbnailCache::fileNameOf(const QString& uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri.toLatin1(), QCryptographicHash::Md5).toHex()) +
           QLatin1String(".png");
}

int ThumbnailCache::levelFor(int box)
{
    for (const int level : kLevels)
        if (box <= level)
            return level;
    return 0;
}

QString ThumbnailCache::folderOf(int level)
{
    switch (level) {
    case 128: return QStringLiteral("normal");
    case 256: return QStringLiteral("large");
    case 512: return QStringLiteral("x-large");
    case 1024: return QStringLiteral("xx-large");
    default: return {};
    }
}

bool ThumbnailCache::cacheable(const std::string& path) const
{
    if (path.empty() || path[0] != '/' || under(path, root_))
        return false;
    if (under(path, envFolder("XDG_DATA_HOME", "/.local/share") + QLatin1String("/Trash")))
        return false;
    // Trash folders of other volumes: .Trash/<uid> and .Trash-<uid> at their top.
    return path.find("/.Trash/") == std::string::npos && path.find("/.Trash-") == std::string::npos;
}

ThumbnailCache::Stamp ThumbnailCache::stampOf(const std::string& path)
{
    Stamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        stamp.mtime = st.st_mtime;
        stamp.size = st.st_size;
        stamp.ok = true;
    }
    return stamp;
}

QString ThumbnailCache::pathFor(const QString& folder, const QString& uri) const
{
    return root_ + QLatin1Char('/') + folder + QLatin1Char('/') + fileNameOf(uri);
}

QImage ThumbnailCache::lookup(const std::string& path, const Stamp& stamp, int box, QSize* pictureSize) const
{
    const int first = levelFor(box);
    if (!stamp.ok || first == 0 || !cacheable(path))
        return {};
    const QString uri = uriOf(path);
    for (const int level : kLevels) {
        if (level < first)
            continue;
        // One read serves the keys and the pixels, into memory the thread keeps for the
        // next thumbnail.
        thread_local QByteArray data;
        if (!readSmallFile(pathFor(folderOf(level), uri), data))
            continue;
        // A thumbnail larger than its folder's size is some other program's broken file:
        // refused on its header's word, before anything is made for its pixels.
        const QSize declared = pngDeclaredSize(data);
        if (declared.isEmpty() || declared.width() > level || declared.height() > level)
            continue;
        const PngText text = walkPng(data, false).text;
        if (!validKeys(text, uri, stamp))
            continue;
        QImage image = decodePng(data);
        if (data.capacity() > (4 << 20))
            data = QByteArray();
        if (image.isNull())
            continue;
        if (pictureSize) {
            const int w = keyOf(text, kWidth).toInt(), h = keyOf(text, kHeight).toInt();
            *pictureSize = w > 0 && h > 0 ? QSize(w, h) : QSize();
        }
        return image;
    }
    return {};
}

bool ThumbnailCache::writeFile(const QString& target, const QByteArray& png)
{
    if (png.isEmpty())
        return false;
    // Readers never see a half-written thumbnail: it appears whole or not at all. A lost
    // one is remade, so it is not flushed to disk. A folder of thousands is listed for the
    // leftovers of killed writers once per run, not on every write.
    const std::string path = QFile::encodeName(target).toStdString();
    sweepOnce(SplitPath(path).folder);
    AtomicFileWriter writer;
    return writer.open(path, false)
        && ::fchmod(writer.fd(), 0600) == 0
        && writer.write(std::string_view(png.constData(), size_t(png.size())))
        && writer.commit(ReplaceMode::Replace, AtomicFileWriter::Flush::Never);
}

bool ThumbnailCache::store(const std::string& path, const Stamp& stamp, const QImage& thumbnail, QSize pictureSize,
                           int level) const
{
    const QString folder = folderOf(level);
    if (!stamp.ok || folder.isEmpty() || thumbnail.isNull() || !cacheable(path))
        return false;
    if (!makeFolder(root_) || !makeFolder(root_ + QLatin1Char('/') + folder))
        return false;
    const QString uri = uriOf(path);
    PngText text = stampText(uri, stamp);
    if (pictureSize.isValid()) {
        text[kWidth] = QString::number(pictureSize.width());
        text[kHeight] = QString::number(pictureSize.height());
    }
    text["Software"] = QStringLiteral("Kalmora");
    return writeFile(pathFor(folder, uri), encodeThumbnailPng(thumbnail, text));
}

bool ThumbnailCache::failedBefore(const std::string& path, const Stamp& stamp) const
{
    if (!stamp.ok)
        return false;
    const QString uri = uriOf(path);
    return validKeys(readPngText(pathFor(QStringLiteral("fail/kalmora"), uri)), uri, stamp);
}

void ThumbnailCache::recordFailure(const std::string& path, const Stamp& stamp) const
{
    const QString folder = root_ + QLatin1String("/fail/kalmora");
    if (!stamp.ok || !cacheable(path) || !makeFolder(root_) || !makeFolder(root_ + QLatin1String("/fail")) ||
        !makeFolder(folder))
        return;
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    const QString uri = uriOf(path);
    writeFile(pathFor(QStringLiteral("fail/kalmora"), uri), encodeThumbnailPng(mark, stampText(uri, stamp)));
}

void ThumbnailCache::moved(const std::string& from, const std::string& to) const
{
    const QString oldUri = uriOf(from);
    const QString newUri = uriOf(to);
    const bool keep = cacheable(to);
    QStringList folders = {QStringLiteral("fail/kalmora")};
    for (const int level : kLevels)
        folders << folderOf(level);
    for (const QString& folder : folders) {
        const QString oldFile = pathFor(folder, oldUri);
        if (!QFile::exists(oldFile))
            continue;
        if (keep) {
            const QByteArray png = readSmallFile(oldFile);
            PngText text = walkPng(png).text;
            if (keyOf(text, kUri) == oldUri) {
                text[kUri] = newUri;
                writeFile(pathFor(folder, newUri), withPngText(png, text));
            }
        }
        QFile::remove(oldFile);
    }
}

void ThumbnailCache::removed(const std::string& path) const
{
    const QString uri = uriOf(path);
    QFile::remove(pathFor(QStringLiteral("fail/kalmora"), uri));
    for (const int level : kLevels)
        QFile::remove(pathFor(folderOf(level), uri));
}

} // namespace kalmora
