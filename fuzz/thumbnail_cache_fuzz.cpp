// libFuzzer target for the shared thumbnail cache's keys: the URI a path is stored under
// and the Thumb::URI / Thumb::MTime / Thumb::Size keys a cached PNG must carry.
// The first byte picks the part:
//  even: the rest is a path. Its URI is ASCII, starts with "file://", escapes exactly the
//        bytes outside the kept set, and unescapes back to the path; the cache name is the
//        MD5 of the URI.
//  odd:  the rest is a PNG planted in the cache (CRCs made right by the harness) under the
//        name of a fixed picture. A thumbnail comes back only when its keys match the
//        picture; moving the picture carries the thumbnail to the new name with its pixels.

#include "FuzzSupport.h"
#include "pictures/ThumbnailCache.h"
#include "pictures/ThumbnailPng.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cstring>

using namespace kalmora;

namespace {

// The picture the planted thumbnails claim to show; the dictionary knows its URI and stamp.
const std::string kPicture = "/pictures/Holiday 1.jpg";
const std::string kMovedPicture = "/pictures/Moved %.jpg";
constexpr qint64 kMTime = 1234567890;
constexpr qint64 kSize = 4096;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool kept(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c != 0 && std::strchr("!$&'()*+,-./:=@_~", c) != nullptr);
}

void checkUri(const std::string& path)
{
    const QString uri = ThumbnailCache::uriOf(path);
    const QByteArray bytes = uri.toLatin1();
    fuzz::check(QString::fromLatin1(bytes) == uri, "URI is not Latin-1");
    fuzz::check(bytes.startsWith("file://"), "URI does not start with file://");
    std::string back;
    for (qsizetype i = 7; i < bytes.size(); ++i) {
        const char c = bytes[i];
        fuzz::check(static_cast<unsigned char>(c) < 0x80, "URI is not ASCII");
        if (c != '%') {
            fuzz::check(kept(static_cast<unsigned char>(c)), "a byte that must be escaped was kept");
            back += c;
            continue;
        }
        fuzz::check(i + 2 < bytes.size(), "escape cut short");
        const int hi = hexValue(bytes[i + 1]), lo = hexValue(bytes[i + 2]);
        fuzz::check(hi >= 0 && lo >= 0, "escape not two upper-case hex digits");
        const auto byte = static_cast<unsigned char>(hi * 16 + lo);
        fuzz::check(!kept(byte), "a kept byte was escaped");
        back += char(byte);
        i += 2;
    }
    fuzz::check(back == path, "unescaped URI is not the path");
    const QString name = ThumbnailCache::fileNameOf(uri);
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    fuzz::check(name == md5 + QLatin1String(".png"), "cache name is not the URI's MD5");
}

void checkLookup(const std::string& png, uint8_t options)
{
    static const QString root = QString::fromStdString(fuzz::scratchFolder()) + QLatin1String("/thumbnails");
    static const bool made = QDir().mkpath(root + QLatin1String("/normal"))
        && QDir().mkpath(root + QLatin1String("/large")) && QDir().mkpath(root + QLatin1String("/fail/kalmora"));
    fuzz::check(made, "cache folders");
    const ThumbnailCache cache(root);
    const QString uri = ThumbnailCache::uriOf(kPicture);
    const QString level = (options & 2) ? QStringLiteral("large") : QStringLiteral("normal");
    const QString file = root + QLatin1Char('/') + level + QLatin1Char('/') + ThumbnailCache::fileNameOf(uri);
    const QString failFile = root + QLatin1String("/fail/kalmora/") + ThumbnailCache::fileNameOf(uri);
    // What an earlier input planted at the other level must not answer for this one.
    for (const QString& stale : {QStringLiteral("normal"), QStringLiteral("large")})
        QFile::remove(root + QLatin1Char('/') + stale + QLatin1Char('/') + ThumbnailCache::fileNameOf(uri));
    for (const QString& target : {file, failFile}) {
        QFile out(target);
        fuzz::check(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "plant thumbnail");
        out.write(png.data(), qint64(png.size()));
    }

    ThumbnailCache::Stamp stamp;
    stamp.mtime = kMTime;
    stamp.size = kSize;
    stamp.ok = true;
    const QByteArrayView view(png.data(), qsizetype(png.size()));
    const PngText text = walkPng(view, false).text;
    const auto key = [&](const char* name) {
        const auto it = text.find(QByteArray(name));
        return it == text.end() ? QString() : it->second;
    };
    const auto keysMatchFor = [&](const ThumbnailCache::Stamp& s) {
        bool numeric = false;
        return key("Thumb::URI") == uri && key("Thumb::MTime").toLongLong(&numeric) == s.mtime && numeric
            && (key("Thumb::Size").isEmpty() || key("Thumb::Size").toLongLong() == s.size);
    };
    const bool keysMatch = keysMatchFor(stamp);

    QSize pictureSize;
    const QImage image = cache.lookup(kPicture, stamp, 100, &pictureSize);
    if (!image.isNull()) {
        fuzz::check(keysMatch, "a thumbnail with keys of another picture was taken");
        fuzz::check(image == decodePng(view), "lookup gave other pixels than the file holds");
    }
    fuzz::check(cache.failedBefore(kPicture, stamp) == keysMatch, "failure mark read against its keys");
    ThumbnailCache::Stamp other = stamp;
    other.mtime += 1;
    // A planted file may carry the other stamp's time itself: then it is not stale for it.
    fuzz::check(cache.lookup(kPicture, other, 100).isNull() || keysMatchFor(other), "a stale thumbnail was taken");

    if (options & 4) {
        cache.moved(kPicture, kMovedPicture);
        fuzz::check(!QFile::exists(file), "moved thumbnail left under the old name");
        if (!image.isNull() && level == QLatin1String("normal")) {
            const QImage moved = cache.lookup(kMovedPicture, stamp, 100);
            fuzz::check(moved == image, "moved thumbnail lost its pixels");
        }
        cache.removed(kMovedPicture);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0)
        checkUri(rest);
    else
        checkLookup(fuzz::withRightCrcs(rest), data[0]);
    return 0;
}
