#include "pictures/ColourProfile.h"

#include <lcms2.h>

#include <map>
#include <mutex>

namespace kalmora {

namespace {

// One transform per profile for the life of the program: a folder of camera pictures
// carries one or two profiles, and building a transform costs more than applying it.
class TransformCache {
public:
    ~TransformCache()
    {
        for (auto& [icc, transform] : transforms_)
            if (transform)
                cmsDeleteTransform(transform);
    }

    // The transform, and whether the caller owns it (an odd folder of all-different
    // profiles is not kept beyond the first ones).
    std::pair<cmsHTRANSFORM, bool> get(const std::string& icc)
    {
        std::lock_guard lock(mutex_);
        const auto found = transforms_.find(icc);
        if (found != transforms_.end())
            return {found->second, false};
        cmsHTRANSFORM transform = make(icc);
        if (transforms_.size() >= 64)
            return {transform, true};
        transforms_.emplace(icc, transform);
        return {transform, false};
    }

private:
    static cmsHTRANSFORM make(const std::string& icc)
    {
        cmsHPROFILE in = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
        if (!in)
            return nullptr;
        cmsHTRANSFORM transform = nullptr;
        if (cmsGetColorSpace(in) == cmsSigRgbData) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            // Qt's 32-bit pixels are B, G, R, A in memory on little-endian machines.
            const cmsUInt32Number format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TYPE_BGRA_8 : TYPE_ARGB_8;
            transform = cmsCreateTransform(in, format, srgb, format, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
            cmsCloseProfile(srgb);
        }
        cmsCloseProfile(in);
        return transform;
    }

    std::mutex mutex_;
    std::map<std::string, cmsHTRANSFORM> transforms_;
};

TransformCache& cache()
{
    static TransformCache instance;
    return instance;
}

} // namespace

bool convertToSrgb(QImage& image, const std::string& icc)
{
    if (icc.size() < 132 || image.isNull())
        return false;
    const auto [transform, owned] = cache().get(icc);
    if (!transform)
        return false;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        cmsDoTransform(transform, line, line, cmsUInt32Number(image.width()));
    }
    if (owned)
        cmsDeleteTransform(transform);
    return true;
}

} // namespace kalmora
