#pragma once
// Colour profiles for pictures made at test time (and by the formats benchmark), built with
// Little CMS: a wide-gamut RGB one, a CMYK one with an ink model of its own and a linear grey.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cmath>
#include <lcms2.h>

namespace kalmora::test {

inline QByteArray profileBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    QByteArray bytes;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    if (profile)
        cmsCloseProfile(profile);
    return bytes;
}

// Display P3: P3 primaries, D65, the sRGB tone curve.
inline QByteArray displayP3Profile()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const QByteArray bytes = profileBytes(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// A grey of linear light: mid grey 128 is much lighter in sRGB.
inline QByteArray linearGrayProfile()
{
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    const QByteArray bytes = profileBytes(cmsCreateGrayProfile(cmsD50_xyY(), linear));
    cmsFreeToneCurve(linear);
    return bytes;
}

namespace profiles {

// Inks that are not the textbook complement of RGB: cyan takes some green along, and every
// ink darkens less than linearly, so a naive CMYK to RGB formula gives other colours.
inline cmsInt32Number sampleInks(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    const double paper = 1.0 - 0.85 * k;
    const cmsUInt16Number rgb[3] = {
        cmsUInt16Number(65535.0 * paper * std::pow(1.0 - c, 1.4)),
        cmsUInt16Number(65535.0 * paper * std::pow(1.0 - m, 1.2) * (1.0 - 0.3 * c)),
        cmsUInt16Number(65535.0 * paper * std::pow(1.0 - y, 1.1)),
    };
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, out, 1);
    return 1;
}

} // namespace profiles

// A printer-like CMYK profile: CMYK to Lab through a table sampled from the ink model above.
inline QByteArray cmykProfile()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, profiles::sampleInks, toLab, 0);
    // The shape a v4 A-to-B table is saved in: curves (identity here), the table, curves.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Kalmora test inks");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(toLab);
    return profileBytes(profile);
}

inline bool saveProfile(const QByteArray& profile, const QString& path)
{
    QFile file(path);
    return !profile.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(profile) == profile.size();
}

} // namespace kalmora::test
