/*
 * Keeps thumbnails as PNG files in the desktop's shared cache folder, where other programs can use
 * them too. A picture's path becomes a file URI, the MD5 of that URI becomes the file name, and
 * the box size picks the subfolder. Text keys inside each PNG record the URI, modification time
 * and size of the picture, and an entry counts only while they match the caller's Stamp. Pictures
 * that could not be read leave a one-pixel mark in a separate folder, checked the same way. Apart
 * from the root folder all state is on disk, so the methods need no particular order of calls.
 */
#include "mainwindow/workspace/ThumbnailCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <cerrno>
#include <map>
#include <zlib.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

namespace {

const char* const kUri = "Thumb::URI";
const char* const kMTime = "Thumb::MTime";
const char* const kSize = "Thumb::Size";
const char* const kWidth = "Thumb::Image::Width";
const char* const kHeight = "Thumb::Image::Height";

// Only an absolute value of the variable counts; an empty or relative one is ignored in favour of
// the folder below home.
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
    // strchr also finds the terminating zero of its string, so a zero byte has to be ruled out
    // separately.
    return std::strchr("!$&'()*+,-./:=@_~", c) != nullptr && c != 0;
}

// True only for paths strictly inside the folder. The check for the slash keeps "/a/bc" from
// counting as under "/a/b".
bool under(const std::string& path, const QString& folder)
{
    const std::string f = QFile::encodeName(folder).toStdString();
    return path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/';
}

// The toolkit's reader splits a text key at its first colon, which breaks every
// "Thumb::" key, so the text chunks are read here.
using PngText = std::map<QByteArray, QString>;

// Appends the unpacked zlib stream to out and succeeds only if the end of the stream was reached.
// Output stops growing at about 1 MiB, so a small chunk cannot expand without bound; on failure
// out may hold a partial text and must be dropped.
bool inflateInto(const QByteArray& packed, QByteArray& out)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    char buffer[4096];
    int rc = Z_OK;
    while (rc == Z_OK && out.size() < (1 << 20)) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, int(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// A missing, unreadable or over 16 MiB file gives empty data, which parsePngText turns into an
// empty set of keys and validKeys then rejects.
QByteArray readSmallFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > (16 << 20))
        return {};
    return f.readAll();
}

// Walks the chunks, each made of a 4-byte length, a 4-byte type, the body and a 4-byte checksum,
// and collects the three kinds of text chunk. Damage ends the walk, keeping the keys found so far;
// checksums are not verified. If a key occurs twice, the later one wins.
PngText parsePngText(const QByteArray& data)
{
    PngText text;
    if (!data.startsWith("\x89PNG\r\n\x1a\n"))
        return text;
    qsizetype at = 8;
    while (at + 12 <= data.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + at);
        // The length is stored with its high byte first: 00 00 01 02 is 258.
        const quint32 length = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
        const QByteArray type = data.mid(at + 4, 4);
        // Compared with the space left rather than added to the position, so a huge length cannot
        // overflow. The loop condition keeps the right side from going negative.
        if (length > quint32(data.size() - at - 12))
            break;
        const QByteArray body = data.mid(at + 8, qsizetype(length));
        // Moves on before any of the continues below, so a skipped chunk cannot stall the loop.
        at += 12 + qsizetype(length);
        const qsizetype zero = body.indexOf('\0');
        // The keyword ends at the first zero byte; a chunk without one, or with an empty keyword,
        // holds no usable text.
        if (zero <= 0)
            continue;
        const QByteArray key = body.left(zero);
        if (type == "tEXt") {
            text[key] = QString::fromLatin1(body.mid(zero + 1));
        } else if (type == "zTXt" && body.size() > zero + 2) {
            // The byte after the separator names the compression method, so the packed data starts
            // two bytes past the zero.
            QByteArray out;
            if (inflateInto(body.mid(zero + 2), out))
                text[key] = QString::fromLatin1(out);
        } else if (type == "iTXt" && body.size() > zero + 3) {
            // keyword, compression flag, method, language tag, translated keyword, text
            const bool packed = body[zero + 1] != 0;
            // The search starts after the separator, flag and method bytes, since the last two may
            // themselves be zero.
            const qsizetype lang = body.indexOf('\0', zero + 3);
            const qsizetype translated = lang < 0 ? -1 : body.indexOf('\0', lang + 1);
            if (translated < 0)
                continue;
            QByteArray value = body.mid(translated + 1);
            if (packed) {
                QByteArray out;
                if (!inflateInto(value, out))
                    continue;
                value = out;
            }
            text[key] = QString::fromUtf8(value);
        } else if (type == "IEND") {
            break;
        }
    }
    return text;
}

PngText readPngText(const QString& file) { return parsePngText(readSmallFile(file)); }

// Keys go in as plain tEXt chunks right after the header, where every reader of the
// shared cache looks first.
QByteArray withText(const QByteArray& png, const PngText& text)
{
    constexpr qsizetype headerEnd = 8 + 12 + 13;  // signature, IHDR chunk
    if (png.size() < headerEnd)
        return png;
    QByteArray out = png.left(headerEnd);
    for (const auto& [key, value] : text) {
        // The body starts with the chunk type because the checksum covers type and data, while the
        // length counts the data alone. For "Software" and "Kalmora" the data is 8 + 1 + 7 = 16
        // bytes and the body 20, hence the 4 taken off.
        const QByteArray body = "tEXt" + key + '\0' + value.toLatin1();
        const quint32 length = quint32(body.size() - 4);
        const char len[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
        out.append(len, 4);
        out.append(body);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
        const char sum[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
        out.append(sum, 4);
    }
    out.append(png.mid(headerEnd));
    return out;
}

QString keyOf(const PngText& text, const char* key)
{
    const auto it = text.find(QByteArray(key));
    return it == text.end() ? QString() : it->second;
}

// Decides whether a thumbnail still belongs to the file as it is now. URI and modification time
// must be present and equal; the size is compared only if the entry has one.
bool validKeys(const PngText& text, const QString& uri, const ThumbnailCache::Stamp& stamp)
{
    if (keyOf(text, kUri) != uri)
        return false;
    bool ok = false;
    // A missing key converts to 0, so ok is needed to keep it from matching a file whose time
    // really is 0.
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
    // The mode is set on folders that already exist as well. EPERM is tolerated, so a folder owned
    // by another user does not by itself stop the caching.
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EPERM;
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
        // Plain char may be signed; without the cast a byte above 127 would give a negative index
        // into hex.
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

// Returns the first level at least as large as the box, which is the smallest fitting one as long
// as kLevels ascends. 0 means that no level is large enough, and lookup takes that as a miss.
int ThumbnailCache::levelFor(int box)
{
    for (const int level : kLevels)
        if (box <= level)
            return level;
    return 0;
}

// An unknown level gives an empty name, which store uses to refuse it.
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

// Leaves out relative paths, the cache's own files, which would otherwise get thumbnails of
// thumbnails, and pictures in the trash.
bool ThumbnailCache::cacheable(const std::string& path) const
{
    if (path.empty() || path[0] != '/' || under(path, root_))
        return false;
    if (under(path, envFolder("XDG_DATA_HOME", "/.local/share") + QLatin1String("/Trash")))
        return false;
    // Trash folders of other volumes: .Trash/<uid> and .Trash-<uid> at their top.
    return path.find("/.Trash/") == std::string::npos && path.find("/.Trash-") == std::string::npos;
}

// stat follows symbolic links, so the stamp describes the target. Only a regular file gets ok set;
// without it lookup, store and the failure methods do nothing.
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

// Tries the fitting level first and then the larger ones, so the image may be bigger than the box
// and is returned unscaled. On a hit pictureSize receives the full picture's size, or an invalid
// QSize if the entry does not record it; on a miss it is left untouched.
QImage ThumbnailCache::lookup(const std::string& path, const Stamp& stamp, int box, QSize* pictureSize) const
{
    const int first = levelFor(box);
    if (!stamp.ok || first == 0 || !cacheable(path))
        return {};
    const QString uri = uriOf(path);
    for (const int level : kLevels) {
        if (level < first)
            continue;
        // One read serves the keys and the pixels.
        QByteArray data = readSmallFile(pathFor(folderOf(level), uri));
        const PngText text = parsePngText(data);
        if (!validKeys(text, uri, stamp))
            continue;
        // The buffer reads from data directly, so data must stay alive and unchanged until the
        // image is decoded.
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        reader.setAutoTransform(false);
        QImage image = reader.read();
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

bool ThumbnailCache::writePng(const QString& target, const QImage& image, const PngText& text)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Deflate level 1: the toolkit's default level costs half as much again as decoding the
    // picture, for files hardly smaller.
    writer.setQuality(85);
    if (!writer.write(image))
        return false;
    const QByteArray bytes = withText(encoded, text);
    const QByteArray name = QFile::encodeName(target);
    // For "/c/normal/ab.png" the template is "/c/normal/.ab.png.XXXXXX". Staying in the same
    // folder keeps it on the same file system, which rename needs to replace the target in one
    // step.
    QByteArray temp = name;
    temp.insert(temp.lastIndexOf('/') + 1, '.');
    temp += ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // mode 0600
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A write may be interrupted or take only part of the data; the loop carries on from done
        // until everything is out or a real error stops it.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // close comes first in the condition so that the descriptor is released even after a short
    // write. Its own result counts too, as some write errors are reported only then.
    const bool written = ::close(fd) == 0 && done == bytes.size();
    // Readers never see a half-written thumbnail: it appears whole or not at all.
    if (!written || ::rename(temp.constData(), name.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

bool ThumbnailCache::store(const std::string& path, const Stamp& stamp, const QImage& thumbnail, QSize pictureSize,
                           int level) const
{
    const QString folder = folderOf(level);
    if (!stamp.ok || folder.isEmpty() || thumbnail.isNull() || !cacheable(path))
        return false;
    // The folders are made one at a time because makeFolder restricts only the last folder of the
    // path it is given.
    if (!makeFolder(root_) || !makeFolder(root_ + QLatin1Char('/') + folder))
        return false;
    const QString uri = uriOf(path);
    PngText text = stampText(uri, stamp);
    // Here goes the size of the full picture, not of the thumbnail; lookup hands it back so that
    // the picture need not be opened for it.
    if (pictureSize.isValid()) {
        text[kWidth] = QString::number(pictureSize.width());
        text[kHeight] = QString::number(pictureSize.height());
    }
    text["Software"] = QStringLiteral("Kalmora");
    return writePng(pathFor(folder, uri), thumbnail, text);
}

// The mark is bound to the stamp like a thumbnail, so a file that has been changed since is tried
// again.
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
    // The single transparent pixel is only a carrier; what failedBefore reads are the text keys.
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    const QString uri = uriOf(path);
    writePng(pathFor(QStringLiteral("fail/kalmora"), uri), mark, stampText(uri, stamp));
}

// Carries the entries over to a new path instead of having them rendered again. Only the URI key
// is rewritten; time and size are kept, so the entry stays valid only if the move preserved them.
// If the new path is not cacheable, for instance in the trash, the old entries are just deleted.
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
            PngText text = readPngText(oldFile);
            QImageReader reader(oldFile, "png");
            reader.setAutoTransform(false);
            const QImage read = reader.read();
            // The recorded URI must be the old one, so that an entry made for something else is
            // not relabelled.
            if (!read.isNull() && keyOf(text, kUri) == oldUri) {
                // The pixels alone: the reader's own copy of the keys is mangled.
                const QImage image(read.constBits(), read.width(), read.height(), read.bytesPerLine(), read.format());
                text[kUri] = newUri;
                writePng(pathFor(folder, newUri), image, text);
            }
        }
        // The old entry goes even if it could not be carried over; the cost is a miss at the next
        // lookup.
        QFile::remove(oldFile);
    }
}

// Clears the failure mark and every level, since any of them may exist; removing a file that is
// not there simply fails and is ignored.
void ThumbnailCache::removed(const std::string& path) const
{
    const QString uri = uriOf(path);
    QFile::remove(pathFor(QStringLiteral("fail/kalmora"), uri));
    for (const int level : kLevels)
        QFile::remove(pathFor(folderOf(level), uri));
}

} // namespace kalmora
