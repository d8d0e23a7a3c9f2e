/*
 * Finds out a picture's kind, size, orientation and embedded colour profile from its bytes,
 * without decoding any pixels. sniffPictureKind recognises the kind by signature;
 * readPictureHeader and embeddedIccProfile start from that answer and hand the same bytes to the
 * reader for the kind. The readers share Bytes for checked access and small walkers over TIFF
 * directories, JPEG segments and ISO boxes, which call back or return a list. Nothing is kept
 * between calls, and the caller's buffer is only read, so it has to outlive the call. Malformed
 * input ends a walk early and leaves the result partly filled or empty.
 */
#include "pictures/PictureHeaders.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace kalmora {

namespace {

// Bounds-checked reads: every offset comes from the file, so none is trusted.
struct Bytes {
    const uint8_t* p;
    size_t n;
    // Compares len with what is left after at rather than adding the two, so a huge offset or
    // length cannot wrap round. With n = 12, at = 10 and len = 4, only 2 bytes are left and the
    // answer is false.
    bool has(size_t at, size_t len) const { return at <= n && len <= n - at; }
    // The number readers answer 0 when the bytes are not all there, so a 0 may mean either a
    // stored zero or the end of the data. Callers for which that matters ask has() first.
    uint32_t u8(size_t at) const { return has(at, 1) ? p[at] : 0; }
    uint32_t be16(size_t at) const { return has(at, 2) ? uint32_t(p[at]) << 8 | p[at + 1] : 0; }
    uint32_t le16(size_t at) const { return has(at, 2) ? uint32_t(p[at + 1]) << 8 | p[at] : 0; }
    uint32_t be32(size_t at) const { return has(at, 4) ? be16(at) << 16 | be16(at + 2) : 0; }
    uint32_t le32(size_t at) const { return has(at, 4) ? le16(at + 2) << 16 | le16(at) : 0; }
    uint32_t le24(size_t at) const { return has(at, 3) ? uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 : 0; }
    uint64_t be64(size_t at) const { return has(at, 8) ? uint64_t(be32(at)) << 32 | be32(at + 4) : 0; }
    // The length comes from strlen, so text cannot hold a NUL; signatures with one are compared by
    // memcmp or with a separate u8 check.
    bool is(size_t at, const char* text) const
    {
        const size_t len = std::strlen(text);
        return has(at, len) && std::memcmp(p + at, text, len) == 0;
    }
};

// --- TIFF structure -------------------------------------------------------------------

struct Tiff {
    Bytes b;
    bool little = false;
    bool valid = false;
    explicit Tiff(Bytes bytes) : b(bytes)
    {
        // The byte order has to be known before anything else is read: u16 and u32 choose by
        // little, and 42 is the TIFF magic number in that order. Offsets in the structure count
        // from the start of b, so b must begin at this mark.
        if (b.is(0, "II") && b.le16(2) == 42)
            little = valid = true;
        else if (b.is(0, "MM") && b.be16(2) == 42)
            valid = true;
    }
    uint32_t u16(size_t at) const { return little ? b.le16(at) : b.be16(at); }
    uint32_t u32(size_t at) const { return little ? b.le32(at) : b.be32(at); }
    size_t firstIfd() const { return u32(4); }
    // The entries of the IFD at offset, visited in order; visit returns false to stop.
    template <typename Visit>
    void entries(size_t ifd, Visit visit) const
    {
        // An IFD is a 16-bit count followed by 12-byte entries: tag, type, count, then a 4-byte
        // value or offset. An ifd outside the data gives a count of 0 and no visits, and a count
        // larger than the data stops at the last whole entry.
        const size_t count = u16(ifd);
        for (size_t i = 0; i < count && b.has(ifd + 2 + i * 12, 12); ++i) {
            const size_t e = ifd + 2 + i * 12;
            if (!visit(u16(e), u16(e + 2), u32(e + 4), e + 8))
                return;
        }
    }
    // A SHORT or LONG value held in the entry itself.
    uint32_t value(uint32_t type, size_t at) const { return type == 3 ? u16(at) : type == 4 ? u32(at) : 0; }
};

int orientationIn(const Tiff& tiff, size_t ifd)
{
    // 1 means stored upright, and it stays when the tag is missing, of another type or outside
    // 1..8.
    int orientation = 1;
    tiff.entries(ifd, [&](uint32_t tag, uint32_t type, uint32_t, size_t at) {
        if (tag != 0x0112)
            return true;
        const uint32_t v = tiff.value(type, at);
        if (v >= 1 && v <= 8)
            orientation = int(v);
        // The first orientation entry decides, even when its value was unusable.
        return false;
    });
    return orientation;
}

// Reads only the first IFD. The kind comes back as Tiff or, when the DNG tag is present, as Raw;
// sniffPictureKind relies on this to tell the two apart.
PictureHeader tiffHeader(Bytes b)
{
    PictureHeader h;
    h.kind = PictureKind::Tiff;
    const Tiff tiff(b);
    if (!tiff.valid)
        return h;
    uint32_t w = 0, hgt = 0;
    const size_t ifd = tiff.firstIfd();
    tiff.entries(ifd, [&](uint32_t tag, uint32_t type, uint32_t, size_t at) {
        if (tag == 256)
            w = tiff.value(type, at);
        else if (tag == 257)
            hgt = tiff.value(type, at);
        else if (tag == 50706)
            h.kind = PictureKind::Raw;   // DNGVersion
        // The walk goes on after both sides are found, because the DNG tag has a higher number and
        // so follows them in a sorted directory.
        return true;
    });
    h.orientation = orientationIn(tiff, ifd);
    // The sides are unsigned 32-bit in the file but int in the header, so larger values are
    // refused before the casts.
    if (w > 0 && hgt > 0 && w <= INT32_MAX && hgt <= INT32_MAX) {
        h.width = int(w);
        h.height = int(hgt);
        h.sized = true;
    }
    return h;
}

// --- JPEG ------------------------------------------------------------------------------

// Walks the marker segments up to the start of scan; visit(marker, payloadOffset, payloadLength).
template <typename Visit>
void jpegSegments(Bytes b, Visit visit)
{
    // Starts behind the two-byte start-of-image marker.
    size_t at = 2;
    while (b.has(at, 4)) {
        if (b.p[at] != 0xFF)
            return;
        const uint32_t marker = b.p[at + 1];
        if (marker == 0xFF) {   // fill byte
            ++at;
            continue;
        }
        // These markers stand alone with no length field; reading one would take the next marker's
        // bytes for a length.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        // End of image, or start of scan, after which compressed data follows instead of segments.
        if (marker == 0xD9 || marker == 0xDA)
            return;
        // The length counts its own two bytes, so less than 2 is malformed. With a marker at 2 and
        // length 16, the payload starts at 6, holds 14 bytes and the next marker is at 20.
        const size_t length = b.be16(at + 2);
        if (length < 2)
            return;
        const size_t payload = at + 4;
        // Cuts a payload that runs past the end of the data, so visitors may read len bytes from
        // the offset. The inner min keeps the subtraction from going below zero.
        const size_t len = std::min(length - 2, b.n - std::min(b.n, payload));
        if (!visit(marker, payload, len))
            return;
        at = payload + (length - 2);
    }
}

PictureHeader jpegHeader(Bytes b)
{
    PictureHeader h;
    h.kind = PictureKind::Jpeg;
    jpegSegments(b, [&](uint32_t marker, size_t at, size_t len) {
        // The EXIF block is a small TIFF structure behind the six bytes "Exif", NUL, NUL; its
        // offsets count from there.
        if (marker == 0xE1 && len > 6 && b.is(at, "Exif") && b.u8(at + 4) == 0 && b.u8(at + 5) == 0)
            h.orientation = exifOrientation(b.p + at + 6, len - 6);
        // C0 to CF are frame headers except C4, C8 and CC, which are Huffman tables, a reserved
        // marker and arithmetic coding conditions.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof && len >= 5) {
            // The payload begins with one byte of sample precision, then height before width.
            h.height = int(b.be16(at + 1));
            h.width = int(b.be16(at + 3));
            h.sized = h.width > 0 && h.height > 0;
            // The walk ends at the frame header, so an orientation is taken only from an EXIF
            // segment in front of it.
            return false;
        }
        return true;
    });
    return h;
}

// --- ISO base media (HEIF, AVIF, CR3) ----------------------------------------------------

struct Box {
    size_t start = 0;    // payload
    size_t end = 0;      // one past the box
    char type[5] = {};
};

// The boxes between from and to; a box running past to is cut there.
std::vector<Box> boxes(Bytes b, size_t from, size_t to)
{
    std::vector<Box> out;
    size_t at = from;
    // The cap on the number of boxes bounds the work and memory that a file of tiny boxes can
    // cause.
    while (at < to && b.has(at, 8) && out.size() < 4096) {
        uint64_t size = b.be32(at);
        size_t header = 8;
        // Size 1 means that a 64-bit size follows the type, making the header 16 bytes; size 0
        // means the box runs to the end of its surroundings.
        if (size == 1) {
            if (!b.has(at, 16))
                break;
            size = b.be64(at + 8);
            header = 16;
        } else if (size == 0) {
            size = to - at;
        }
        // A size smaller than the header would put the next step inside this same header, so the
        // walk ends here.
        if (size < header)
            break;
        Box box;
        std::memcpy(box.type, b.p + at + 4, 4);
        box.start = at + header;
        // Compared with the room left before at is added, so a 64-bit size cannot overflow the
        // sum.
        box.end = size > to - at ? to : at + size_t(size);
        out.push_back(box);
        at = box.end;
    }
    return out;
}

// Returns the first match as a pointer into list, so the list has to stay alive and unchanged
// while the result is used. heifHeader keeps each list in a local for that reason.
const Box* find(const std::vector<Box>& list, const char* type)
{
    for (const Box& box : list)
        if (std::memcmp(box.type, type, 4) == 0)
            return &box;
    return nullptr;
}

PictureKind isoKind(Bytes b)
{
    if (!b.is(4, "ftyp"))
        return PictureKind::Unknown;
    // The brands are read only inside the ftyp box, cut to the data. A size below 8 leaves no
    // brands to read, and the kind is Unknown.
    const size_t end = std::min<size_t>(b.n, std::max<uint32_t>(b.be32(0), 8));
    bool heif = false, avif = false, crx = false;
    // The major brand, then the compatible ones after the minor version.
    for (size_t at = 8; at + 4 <= end; at += (at == 8 ? 8 : 4)) {
        const std::string brand(reinterpret_cast<const char*>(b.p + at), 4);
        if (brand == "avif" || brand == "avis")
            avif = true;
        else if (brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx" || brand == "heim"
                 || brand == "heis" || brand == "mif1" || brand == "msf1")
            heif = true;
        else if (brand == "crx ")
            crx = true;
        // A major HEIF brand does not end the search: a file with major brand "mif1" and "avif"
        // among the compatible ones is Avif.
        if (at == 8 && (avif || crx))
            break;   // the major brand settles it
    }
    if (crx)
        return PictureKind::Raw;
    if (avif)
        return PictureKind::Avif;
    return heif ? PictureKind::Heif : PictureKind::Unknown;
}

PictureHeader heifHeader(Bytes b, PictureKind kind)
{
    PictureHeader h;
    h.kind = kind;
    const std::vector<Box> top = boxes(b, 0, b.n);
    const Box* meta = find(top, "meta");
    if (!meta)
        return h;
    // A full box starts with four bytes of version and flags, which come before the child boxes.
    const std::vector<Box> inMeta = boxes(b, meta->start + 4, meta->end);   // full box
    const Box* pitm = find(inMeta, "pitm");
    const Box* iprp = find(inMeta, "iprp");
    if (!pitm || !iprp)
        return h;
    // The primary item's number has 16 bits in version 0 and 32 bits in later ones.
    const uint32_t primary = b.u8(pitm->start) == 0 ? b.be16(pitm->start + 4) : b.be32(pitm->start + 4);
    const std::vector<Box> inIprp = boxes(b, iprp->start, iprp->end);
    const Box* ipco = find(inIprp, "ipco");
    if (!ipco)
        return h;
    const std::vector<Box> properties = boxes(b, ipco->start, ipco->end);
    bool turned = false;
    for (const Box& ipma : inIprp) {
        if (std::memcmp(ipma.type, "ipma", 4) != 0)
            continue;
        const uint32_t version = b.u8(ipma.start);
        // The lowest flag bit makes property indexes 15 bits wide instead of 7. The top bit of
        // each is a separate "essential" mark, which the masks below remove.
        const bool wide = b.u8(ipma.start + 3) & 1;
        size_t at = ipma.start + 4;
        const uint32_t entries = b.be32(at);
        at += 4;
        // The entry count comes from the file, so the end of the box bounds the loops as well.
        for (uint32_t e = 0; e < entries && at < ipma.end; ++e) {
            const uint32_t item = version < 1 ? b.be16(at) : b.be32(at);
            at += version < 1 ? 2 : 4;
            const uint32_t count = b.u8(at++);
            for (uint32_t i = 0; i < count && at < ipma.end; ++i) {
                const uint32_t index = (wide ? b.be16(at) : b.u8(at)) & (wide ? 0x7FFF : 0x7F);
                at += wide ? 2 : 1;
                // Indexes count from 1 in the order of the boxes in ipco, and 0 means no property.
                // The position has already moved on, so skipping other items keeps the walk in
                // step.
                if (item != primary || index == 0 || index > properties.size())
                    continue;
                const Box& p = properties[index - 1];
                if (std::memcmp(p.type, "ispe", 4) == 0 && b.has(p.start, 12) && p.start + 12 <= p.end) {
                    const uint32_t w = b.be32(p.start + 4), hh = b.be32(p.start + 8);
                    if (w > 0 && hh > 0 && w <= INT32_MAX && hh <= INT32_MAX) {
                        h.width = int(w);
                        h.height = int(hh);
                        h.sized = true;
                    }
                } else if (std::memcmp(p.type, "irot", 4) == 0 && p.start < p.end && (b.u8(p.start) & 1)) {
                    // The angle is in quarter turns: 1 and 3 exchange the sides, 0 and 2 leave
                    // them. It is only noted here, since the size may come after the turn in the
                    // list.
                    turned = true;   // a quarter or three quarters turn
                }
            }
        }
    }
    if (turned)
        std::swap(h.width, h.height);
    return h;
}

PictureHeader webpHeader(Bytes b)
{
    PictureHeader h;
    h.kind = PictureKind::Webp;
    // Lossy data: after a three-byte frame tag come the start code 9D 01 2A and two 16-bit fields,
    // whose top two bits are a scaling hint and not part of the size.
    if (b.is(12, "VP8 ") && b.u8(23) == 0x9D && b.u8(24) == 0x01 && b.u8(25) == 0x2A) {
        h.width = int(b.le16(26) & 0x3FFF);
        h.height = int(b.le16(28) & 0x3FFF);
    } else if (b.is(12, "VP8L") && b.u8(20) == 0x2F && b.has(21, 4)) {
        // Lossless data packs both sides, each less one, into 14 bits apiece: a width of 100 is
        // stored as 99.
        const uint32_t bits = b.le32(21);
        h.width = int((bits & 0x3FFF) + 1);
        h.height = int(((bits >> 14) & 0x3FFF) + 1);
    } else if (b.is(12, "VP8X") && b.has(24, 6)) {
        // The extended header gives the canvas size, again less one, in 24 bits each.
        h.width = int(b.le24(24) + 1);
        h.height = int(b.le24(27) + 1);
    }
    h.sized = h.width > 0 && h.height > 0;
    return h;
}

std::string pngIcc(Bytes b)
{
    // Chunks start after the 8-byte signature; each has a length, a type, its data and a checksum,
    // hence the step of 12 + length.
    size_t at = 8;
    while (b.has(at, 12)) {
        const size_t length = b.be32(at);
        // The profile has to come before the image data, so the search can stop at IDAT.
        if (b.is(at + 4, "IDAT") || b.is(at + 4, "IEND") || !b.has(at + 8, length))
            return {};
        if (b.is(at + 4, "iCCP")) {
            const uint8_t* data = b.p + at + 8;
            // A profile name has at most 79 bytes, so its NUL lies within the first 80.
            const void* nul = std::memchr(data, 0, std::min<size_t>(length, 80));
            if (!nul)
                return {};
            const size_t skip = size_t(static_cast<const uint8_t*>(nul) - data) + 2;   // name, NUL, method
            if (skip > length)
                return {};
            // Profiles are small; a bomb stops at the cap.
            std::string out(1 << 16, '\0');
            z_stream z{};
            if (inflateInit(&z) != Z_OK)
                return {};
            z.next_in = const_cast<Bytef*>(data + skip);
            z.avail_in = uInt(length - skip);
            int rc = Z_OK;
            while (rc == Z_OK) {
                // The buffer starts at 64 KB and doubles whenever it is full, up to 4 MB. Leaving
                // at the cap keeps rc at Z_OK, which the check after the loop turns into no
                // profile.
                if (z.total_out == out.size()) {
                    if (out.size() >= (size_t(4) << 20))
                        break;
                    out.resize(out.size() * 2);
                }
                // Set anew on each round, because resize may have moved the buffer.
                z.next_out = reinterpret_cast<Bytef*>(out.data()) + z.total_out;
                z.avail_out = uInt(out.size() - z.total_out);
                rc = inflate(&z, Z_NO_FLUSH);
            }
            const size_t total = z.total_out;
            inflateEnd(&z);
            // Only a stream that reached its end counts; truncated or damaged data gives no
            // profile rather than part of one.
            if (rc != Z_STREAM_END)
                return {};
            out.resize(total);
            return out;
        }
        at += 12 + length;
    }
    return {};
}

std::string jpegIcc(Bytes b)
{
    // A profile too large for one segment is split into numbered pieces. The map puts them in
    // order of number whatever their order in the file, and a repeated number keeps the later
    // piece.
    std::map<uint32_t, std::string> chunks;
    jpegSegments(b, [&](uint32_t marker, size_t at, size_t len) {
        // The 14 bytes are the name with its NUL, the piece's number and the number of pieces.
        if (marker == 0xE2 && len > 14 && b.is(at, "ICC_PROFILE") && b.u8(at + 11) == 0)
            chunks[b.u8(at + 12)] = std::string(reinterpret_cast<const char*>(b.p + at + 14), len - 14);
        return true;
    });
    std::string out;
    for (const auto& [seq, data] : chunks)
        out += data;
    return out;
}

std::string webpIcc(Bytes b)
{
    // Only the extended form can carry a profile, and bit 0x20 of its flags announces one.
    if (!b.is(12, "VP8X") || !(b.u8(20) & 0x20))
        return {};
    size_t at = 12;
    while (b.has(at, 8)) {
        const size_t length = b.le32(at + 4);
        if (b.is(at, "ICCP"))
            return b.has(at + 8, length) ? std::string(reinterpret_cast<const char*>(b.p + at + 8), length) : std::string();
        if (length > b.n)
            return {};
        // Chunks are padded to an even length: 5 bytes of data take 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    return {};
}

std::string tiffIcc(Bytes b)
{
    const Tiff tiff(b);
    if (!tiff.valid)
        return {};
    std::string out;
    tiff.entries(tiff.firstIfd(), [&](uint32_t tag, uint32_t type, uint32_t count, size_t at) {
        if (tag != 34675)
            return true;
        // Up to four bytes fit in the entry itself; a longer value is stored elsewhere and the
        // entry holds its offset. Types 1 and 7 have one byte per element, so count is also the
        // length in bytes.
        const size_t offset = count <= 4 ? at : tiff.u32(at);
        if ((type == 7 || type == 1) && b.has(offset, count))
            out.assign(reinterpret_cast<const char*>(b.p + offset), count);
        return false;
    });
    return out;
}

} // namespace

PictureKind sniffPictureKind(const uint8_t* data, size_t size)
{
    const Bytes b{data, size};
    if (b.has(0, 3) && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return PictureKind::Jpeg;
    if (b.is(0, "\x89PNG\r\n\x1a\n"))
        return PictureKind::Png;
    if (b.is(0, "GIF87a") || b.is(0, "GIF89a"))
        return PictureKind::Gif;
    // "BM" alone is a weak signature, so 26 bytes are asked for as well, enough to reach the end
    // of the 32-bit height at 22.
    if (b.is(0, "BM") && b.has(0, 26))
        return PictureKind::Bmp;
    if (b.is(0, "RIFF") && b.is(8, "WEBP"))
        return PictureKind::Webp;
    // A bare JPEG XL codestream starts with FF 0A; the container's signature holds NULs and is
    // compared with its length given.
    if ((b.has(0, 2) && data[0] == 0xFF && data[1] == 0x0A) || (b.has(0, 12) && std::memcmp(data, "\0\0\0\x0CJXL \r\n\x87\n", 12) == 0))
        return PictureKind::Jxl;
    if (b.is(0, "FUJIFILMCCD-RAW") || b.is(0, "IIRO") || b.is(0, "IIRS") || b.is(0, "MMOR")
        || (b.is(0, "IIU") && b.u8(3) == 0))
        return PictureKind::Raw;
    // CR2 files are valid TIFFs with "CR" at 8, and DNG files are known only by a tag, so both are
    // sorted out before the answer can be Tiff.
    if (Tiff(b).valid)
        return b.is(8, "CR") ? PictureKind::Raw : tiffHeader(b).kind;
    return isoKind(b);
}

PictureHeader readPictureHeader(const uint8_t* data, size_t size)
{
    const Bytes b{data, size};
    const PictureKind kind = sniffPictureKind(data, size);
    PictureHeader h;
    h.kind = kind;
    switch (kind) {
    case PictureKind::Jpeg:
        return jpegHeader(b);
    case PictureKind::Png:
        if (b.is(12, "IHDR")) {
            const uint32_t w = b.be32(16), hh = b.be32(20);
            if (w > 0 && hh > 0 && w <= INT32_MAX && hh <= INT32_MAX) {
                h.width = int(w);
                h.height = int(hh);
                h.sized = true;
            }
        }
        return h;
    case PictureKind::Gif:
        // The logical screen's size, not that of the first frame.
        h.width = int(b.le16(6));
        h.height = int(b.le16(8));
        h.sized = h.width > 0 && h.height > 0;
        return h;
    case PictureKind::Bmp: {
        const uint32_t dib = b.le32(14);
        // The 12-byte header is the old form with 16-bit sides; from 40 bytes on they are signed
        // 32-bit.
        if (dib == 12) {
            h.width = int(b.le16(18));
            h.height = int(b.le16(20));
        } else if (dib >= 40) {
            const int32_t w = int32_t(b.le32(18)), hh = int32_t(b.le32(22));
            h.width = w > 0 ? w : 0;
            // INT32_MIN has no positive counterpart in an int, so it is turned into 0 before abs
            // could overflow.
            h.height = hh == INT32_MIN ? 0 : std::abs(hh);   // negative: stored top down
        }
        h.sized = h.width > 0 && h.height > 0;
        return h;
    }
    case PictureKind::Tiff: {
        PictureHeader t = tiffHeader(b);
        t.kind = kind;
        return t;
    }
    case PictureKind::Webp:
        return webpHeader(b);
    case PictureKind::Heif:
    case PictureKind::Avif:
        return heifHeader(b, kind);
    // Only the kind is filled in for these.
    case PictureKind::Raw:
    case PictureKind::Jxl:
    case PictureKind::Unknown:
        return h;
    }
    return h;
}

std::vector<TiffPage> tiffPages(const uint8_t* data, size_t size)
{
    std::vector<TiffPage> pages;
    const Tiff tiff(Bytes{data, size});
    if (!tiff.valid)
        return pages;
    // Each IFD is checked before it is read, and a chain that loops back is cut there.
    std::vector<size_t> seen;
    // At most 64 pages are listed, in chain order. Directories without a usable size are listed
    // too, so that an index here is also the page number reducedTiffPage passes on.
    for (size_t ifd = tiff.firstIfd(); ifd != 0 && pages.size() < 64 && tiff.b.has(ifd, 2); ) {
        if (std::find(seen.begin(), seen.end(), ifd) != seen.end())
            break;
        seen.push_back(ifd);
        TiffPage page;
        tiff.entries(ifd, [&](uint32_t tag, uint32_t type, uint32_t, size_t at) {
            const uint32_t v = tiff.value(type, at);
            // Bit 0 of this tag marks a reduced-size copy of another picture in the file.
            if (tag == 254)
                page.reduced = (v & 1) != 0;
            else if (tag == 256 && v <= INT32_MAX)
                page.width = int(v);
            else if (tag == 257 && v <= INT32_MAX)
                page.height = int(v);
            return true;
        });
        page.orientation = orientationIn(tiff, ifd);
        pages.push_back(page);
        // The offset of the next IFD follows the last entry: an IFD at 8 with 10 entries has it at
        // 8 + 2 + 120 = 130. An offset of 0, or one cut off by the end of the data, ends the
        // chain.
        const size_t next = ifd + 2 + size_t(tiff.u16(ifd)) * 12;
        ifd = tiff.b.has(next, 4) ? tiff.u32(next) : 0;
    }
    return pages;
}

// Takes the TIFF structure inside an EXIF block, starting at its byte-order mark; gives 1,
// upright, when that is not valid.
int exifOrientation(const uint8_t* tiff, size_t size)
{
    const Tiff t(Bytes{tiff, size});
    return t.valid ? orientationIn(t, t.firstIfd()) : 1;
}

// Returns the raw profile bytes, unchecked and not applied; empty when there is none or the kind
// is not one of the four below.
std::string embeddedIccProfile(const uint8_t* data, size_t size)
{
    const Bytes b{data, size};
    switch (sniffPictureKind(data, size)) {
    case PictureKind::Jpeg:
        return jpegIcc(b);
    case PictureKind::Png:
        return pngIcc(b);
    case PictureKind::Webp:
        return webpIcc(b);
    case PictureKind::Tiff:
        return tiffIcc(b);
    default:
        return {};
    }
}

} // namespace kalmora
