#pragma once
// Turns a HEIF file the way a phone stores a picture taken sideways: the coded picture
// unchanged and an 'irot' property on the primary item saying how to turn it. The encoders
// at hand do not write one for HEIC, so it is added to the file they wrote: the property
// goes at the end of 'ipco', its association into 'ipma', and the boxes around them and the
// data offsets of 'iloc' move by the bytes added. Returns an empty array for a layout it
// does not handle (32-bit box sizes, meta before mdat).

#include <QByteArray>
#include <cstdint>

namespace kalmora::test {

namespace heifturn {

inline uint32_t be(const QByteArray& b, qsizetype at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | uint8_t(b[at + i]);
    return v;
}

inline void put(QByteArray& b, qsizetype at, int bytes, uint32_t v)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        b[at + i] = char(v & 0xFF);
}

// The first child box of type inside [from, to); -1 when none.
inline qsizetype child(const QByteArray& b, qsizetype from, qsizetype to, const char* type)
{
    for (qsizetype at = from; at + 8 <= to;) {
        const uint32_t size = be(b, at, 4);
        if (size < 8)
            return -1;
        if (b.mid(at + 4, 4) == type)
            return at;
        at += size;
    }
    return -1;
}

} // namespace heifturn

// quarterTurns: 1..3 quarter turns anticlockwise.
inline QByteArray withIrot(QByteArray b, int quarterTurns)
{
    using namespace heifturn;
    const qsizetype meta = child(b, 0, b.size(), "meta");
    const qsizetype mdat = child(b, 0, b.size(), "mdat");
    if (meta < 0 || mdat < meta)
        return {};
    const qsizetype metaEnd = meta + be(b, meta, 4);
    const qsizetype pitm = child(b, meta + 12, metaEnd, "pitm");
    const qsizetype iloc = child(b, meta + 12, metaEnd, "iloc");
    const qsizetype iprp = child(b, meta + 12, metaEnd, "iprp");
    if (pitm < 0 || iloc < 0 || iprp < 0 || b[pitm + 8] != 0 || (b[iloc + 8] != 0 && b[iloc + 8] != 1))
        return {};
    const uint32_t primary = be(b, pitm + 12, 2);
    const qsizetype iprpEnd = iprp + be(b, iprp, 4);
    const qsizetype ipco = child(b, iprp + 8, iprpEnd, "ipco");
    const qsizetype ipma = child(b, iprp + 8, iprpEnd, "ipma");
    if (ipco < 0 || ipma < ipco || b[ipma + 8] != 0 || (b[ipma + 11] & 1))
        return {};
    int properties = 0;
    for (qsizetype at = ipco + 8; at < ipco + be(b, ipco, 4); at += be(b, at, 4))
        ++properties;
    if (properties >= 127)
        return {};

    // The association, in the primary item's entry of ipma (version 0: 16-bit item ids, 8-bit indices).
    qsizetype at = ipma + 16;
    const uint32_t entries = be(b, ipma + 12, 4);
    qsizetype insertAt = -1;
    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t item = be(b, at, 2);
        const uint32_t count = uint8_t(b[at + 2]);
        if (item == primary) {
            b[at + 2] = char(count + 1);
            insertAt = at + 3 + count;
            break;
        }
        at += 3 + count;
    }
    if (insertAt < 0)
        return {};
    put(b, ipma, 4, be(b, ipma, 4) + 1);
    b.insert(insertAt, char(0x80 | (properties + 1)));
    // The property itself.
    const QByteArray irot = QByteArray("\0\0\0\x09irot", 8) + char(quarterTurns & 3);
    b.insert(ipco + be(b, ipco, 4), irot);
    put(b, ipco, 4, be(b, ipco, 4) + 9);
    put(b, iprp, 4, be(b, iprp, 4) + 10);
    put(b, meta, 4, be(b, meta, 4) + 10);

    // The data behind meta moved by 10 bytes.
    const int version = b[iloc + 8];
    const int offsetSize = uint8_t(b[iloc + 12]) >> 4, lengthSize = uint8_t(b[iloc + 12]) & 15;
    const int baseSize = uint8_t(b[iloc + 13]) >> 4, indexSize = version == 1 ? uint8_t(b[iloc + 13]) & 15 : 0;
    const uint32_t items = be(b, iloc + 14, 2);
    at = iloc + 16;
    for (uint32_t i = 0; i < items; ++i) {
        at += 2;   // item id
        int method = 0;
        if (version == 1) {
            method = int(be(b, at, 2) & 15);
            at += 2;
        }
        at += 2;   // data reference index
        const qsizetype base = at;
        const uint32_t baseOffset = baseSize ? be(b, at, baseSize) : 0;
        at += baseSize;
        const uint32_t extents = be(b, at, 2);
        at += 2;
        if (method == 0 && baseSize && baseOffset)
            put(b, base, baseSize, baseOffset + 10);
        for (uint32_t x = 0; x < extents; ++x) {
            at += indexSize;
            if (method == 0 && !(baseSize && baseOffset) && offsetSize)
                put(b, at, offsetSize, be(b, at, offsetSize) + 10);
            at += offsetSize + lengthSize;
        }
    }
    return b;
}

} // namespace kalmora::test
