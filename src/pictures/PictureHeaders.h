#pragma once
// What the first bytes of a picture file say: its kind, its stored width and height, its
// orientation and its colour profile, read without decoding. Pure functions over a byte
// buffer, so any input (truncated, hostile) gives an answer and never reads past the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalmora {

enum class PictureKind { Unknown, Jpeg, Png, Gif, Bmp, Tiff, Webp, Heif, Avif, Jxl, Raw };

// The kind by content. TIFF-structured camera files show as Tiff unless they say more
// (a DNG version tag, a camera's own magic); the extension then decides.
PictureKind sniffPictureKind(const uint8_t* data, size_t size);

struct PictureHeader {
    PictureKind kind = PictureKind::Unknown;
    int width = 0;          // as stored
    int height = 0;
    int orientation = 1;    // EXIF-style 1..8: how to turn the stored picture to show it
    bool sized = false;     // width and height were found
    // The shown sides: orientations 5..8 swap them.
    int shownWidth() const { return orientation >= 5 ? height : width; }
    int shownHeight() const { return orientation >= 5 ? width : height; }
};

// The header of a picture whose first bytes are data. For HEIF and AVIF, the primary item's
// 'ispe' turned by its 'irot' (the orientation then stays 1). JPEG XL and camera RAW are only
// sniffed here; their decoders' libraries read their headers.
PictureHeader readPictureHeader(const uint8_t* data, size_t size);

// The orientation tag of a TIFF-structured block (the payload of an EXIF segment after
// "Exif\0\0", or a TIFF file's first IFD); 1 when absent or out of range.
int exifOrientation(const uint8_t* tiff, size_t size);

// The pictures of a TIFF file's chain of IFDs, in order (at most 64): stored sizes, their
// orientation and whether each is a reduced-size version of another (NewSubfileType bit 0).
struct TiffPage {
    int width = 0;
    int height = 0;
    int orientation = 1;
    bool reduced = false;
};
std::vector<TiffPage> tiffPages(const uint8_t* data, size_t size);

// The embedded ICC profile of a JPEG (APP2 chunks), PNG (iCCP), WebP (ICCP) or TIFF (tag
// 34675) file; empty when there is none or it is damaged.
std::string embeddedIccProfile(const uint8_t* data, size_t size);

} // namespace kalmora
