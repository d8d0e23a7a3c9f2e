// libFuzzer target for the picture header readers: kind, stored size and orientation from a
// file's first bytes, the EXIF orientation of a TIFF-structured block and the embedded colour
// profile. Besides crashes and sanitizer reports it checks that the answers are consistent:
// one kind from sniffing and from the header, a size only when both sides are positive, an
// orientation in 1..8; the first half of the input is read again as a truncated file.

#include "pictures/PictureHeaders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "oracle failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kalmora;
    // An exact copy, so any read past the end shows under AddressSanitizer.
    const std::vector<uint8_t> bytes(data, data + size);
    const PictureHeader h = readPictureHeader(bytes.data(), bytes.size());
    check(h.kind == sniffPictureKind(bytes.data(), bytes.size()), "kind agrees with sniffing");
    check(!h.sized || (h.width > 0 && h.height > 0), "a size has two positive sides");
    check(h.orientation >= 1 && h.orientation <= 8, "orientation in range");
    check(h.shownWidth() * 1LL * h.shownHeight() == h.width * 1LL * h.height, "turning keeps the area");

    const int orientation = exifOrientation(bytes.data(), bytes.size());
    check(orientation >= 1 && orientation <= 8, "EXIF orientation in range");

    const std::string icc = embeddedIccProfile(bytes.data(), bytes.size());
    // A PNG profile is inflated up to a cap; the others are copied out of the input.
    check(icc.size() <= std::max(size, size_t(8) << 20), "a profile stays within its source or the cap");

    // The same bytes cut short, as a truncated file.
    if (size > 16) {
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(size / 2));
        readPictureHeader(prefix.data(), prefix.size());
        embeddedIccProfile(prefix.data(), prefix.size());
    }
    return 0;
}
