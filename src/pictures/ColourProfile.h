#pragma once
// Pictures carrying their own colour profile are shown in sRGB, like those without one.
// Little CMS reads the profiles the toolkit's own reader refuses.

#include <QImage>
#include <string>

namespace kalmora {

// Converts an RGB32/ARGB32 picture from the RGB profile icc to sRGB in place (alpha kept).
// False, the picture untouched, when the profile is unreadable or not an RGB one (a CMYK
// JPEG's is left to the decoder's own conversion). Transforms are cached per profile.
bool convertToSrgb(QImage& image, const std::string& icc);

} // namespace kalmora
