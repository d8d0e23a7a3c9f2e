#include "pictures/ColourProfile.h"

#include <lcms2.h>

#include <map>
#include <mutex>
#include <utility>

namespace kalmora {

namespace {

// What a transform reads: the pixels of a decoded picture, or a CMYK JPEG's samples.
enum class Input { Rgb, Gray, Cmyk, CmykInverted };

// Qt's 32-bit pixels are B, G, R, A in memory on little-endian machines.
cmsUInt32Number picturePixels()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TYPE_BGRA_8 : TYPE_ARGB_8;
}

// One transform per profile and input for the life of the program: a folder of camera
// pictures carries one or two profiles, and building a transform costs more than applying it.
class TransformCache {
public:
    ~TransformCache()
    {
        for (auto& [key, transform] : transforms_)
            if (transform)
                cmsDeleteTransform(transform);
    }

    // The transform, and whether the caller owns it (an odd folder of all-different
    // profiles is not kept beyond the first ones).
    std::pair<cmsHTRANSFORM, bool> get(const std::string& icc, Input input)
    {
        std::lock_guard lock(mutex_);
        auto key = std::make_pair(input, icc);
        const auto found = transforms_.find(key);
        if (found != transforms_.end())
            return {found->second, false};
        cmsHTRANSFORM transform = make(icc, input);
        if (transforms_.size() >= 64)
            return {transform, true};
        transforms_.emplace(std::move(key), transform);
        return {transform, false};
    }

private:
    static cmsHTRANSFORM make(const std::string& icc, Input input)
    {
        cmsHPROFILE in = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
        if (!in)
            return nullptr;
        const cmsColorSpaceSignature space = cmsGetColorSpace(in);
        cmsUInt32Number from = 0, to = picturePixels(), flags = 0;
        if (input == Input::Rgb && space == cmsSigRgbData) {
            from = picturePixels();
            flags = cmsFLAGS_COPY_ALPHA;
        } else if (input == Input::Gray && space == cmsSigGrayData) {
            from = TYPE_GRAY_8;
            to = TYPE_RGB_8;
        } else if ((input == Input::Cmyk || input == Input::CmykInverted) && space == cmsSigCmykData) {
            from = input == Input::CmykInverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8;
        }
        cmsHTRANSFORM transform = nullptr;
        if (from) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            transform = cmsCreateTransform(in, from, srgb, to, INTENT_PERCEPTUAL, flags);
            cmsCloseProfile(srgb);
        }
        cmsCloseProfile(in);
        return transform;
    }

    std::mutex mutex_;
    std::map<std::pair<Input, std::string>, cmsHTRANSFORM> transforms_;
};

TransformCache& cache()
{
    static TransformCache instance;
    return instance;
}

// A cached transform, released after use when the cache did not keep it.
class Transform {
public:
    Transform(const std::string& icc, Input input) : entry_(cache().get(icc, input)) {}
    ~Transform()
    {
        if (entry_.second && entry_.first)
            cmsDeleteTransform(entry_.first);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    cmsHTRANSFORM get() const { return entry_.first; }

private:
    std::pair<cmsHTRANSFORM, bool> entry_;
};

bool asTrueColour(QImage& image)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return !image.isNull();
}

// A grey level has 256 values: each is converted once and the picture looked up.
bool convertGray(QImage& image, cmsHTRANSFORM transform)
{
    uchar levels[256], rgb[256 * 3];
    for (int i = 0; i < 256; ++i)
        levels[i] = uchar(i);
    cmsDoTransform(transform, levels, rgb, 256);
    if (!asTrueColour(image))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(rgb[qRed(p) * 3], rgb[qGreen(p) * 3 + 1], rgb[qBlue(p) * 3 + 2], qAlpha(p));
        }
    }
    return true;
}

} // namespace

bool convertToSrgb(QImage& image, const std::string& icc)
{
    if (icc.size() < 132 || image.isNull())
        return false;
    const Transform rgb(icc, Input::Rgb);
    if (!rgb.get()) {
        const Transform gray(icc, Input::Gray);
        return gray.get() && convertGray(image, gray.get());
    }
    if (!asTrueColour(image))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        cmsDoTransform(rgb.get(), line, line, cmsUInt32Number(image.width()));
    }
    return true;
}

bool convertCmykToSrgb(const uchar* cmyk, QImage& out, const std::string& icc, bool inverted)
{
    if (icc.size() < 132 || out.format() != QImage::Format_RGB32)
        return false;
    const Transform transform(icc, inverted ? Input::CmykInverted : Input::Cmyk);
    if (!transform.get())
        return false;
    out.fill(qRgb(0, 0, 0));   // the alpha bytes, which the transform leaves as they are
    const size_t rowBytes = size_t(out.width()) * 4;
    for (int y = 0; y < out.height(); ++y)
        cmsDoTransform(transform.get(), cmyk + size_t(y) * rowBytes, out.scanLine(y), cmsUInt32Number(out.width()));
    return true;
}

} // namespace kalmora
