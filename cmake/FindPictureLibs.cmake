# The decoders of the formats the toolkit has no plugin for, and Little CMS for colour.
# Each is required: a build without them would list pictures it cannot show.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
# HEIF's codecs themselves, for a decoder of our own that skips their in-loop filters in thumbnails.
pkg_check_modules(DE265 REQUIRED IMPORTED_TARGET libde265)
pkg_check_modules(DAV1D REQUIRED IMPORTED_TARGET dav1d)
pkg_check_modules(JXL REQUIRED IMPORTED_TARGET libjxl)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
# CMYK JPEGs with a colour profile: the toolkit's reader gives no CMYK samples to apply it to.
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
# TIFF thumbnails strip by strip: the toolkit's reader decodes and scales the whole page.
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
add_library(kalmora_picture_libs INTERFACE)
target_link_libraries(kalmora_picture_libs INTERFACE PkgConfig::HEIF PkgConfig::DE265 PkgConfig::DAV1D PkgConfig::JXL PkgConfig::LIBRAW PkgConfig::LCMS2 PkgConfig::JPEG
                      PkgConfig::TIFF)
