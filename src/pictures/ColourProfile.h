#pragma once
// Pictures carrying their own colour profile are shown in sRGB, like those without one.
// Little CMS reads the profiles the toolkit's own reader refuses.

#include <QImage>
#include <string>

namespace kalmora {

// Converts an RGB32/ARGB32 picture from the profile icc to sRGB in place (alpha kept): an
// RGB profile converts each pixel, a grey one maps each channel through its tone curve (the
// picture is grey, decoded to equal R, G and B). False, the picture untouched, when the
// profile is unreadable or of another kind (a CMYK JPEG's is applied while decoding, by
// convertCmykToSrgb). Transforms are cached per profile.
bool convertToSrgb(QImage& image, const std::string& icc);

// Converts width x height CMYK pixels (4 bytes each, rows one after another) to sRGB into
// out, an RGB32 picture of that size. inverted: stored as 255 for no ink, as Adobe's
// applications write CMYK JPEGs. False when the profile is no readable CMYK one.
bool convertCmykToSrgb(const uchar* cmyk, QImage& out, const std::string& icc, bool inverted);

} // namespace kalmora
