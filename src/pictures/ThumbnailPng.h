#pragma once
// The PNG files of the shared thumbnail cache, read and written here rather than through
// the toolkit: its reader splits every "Thumb::" key at the first colon, and a page of
// cached thumbnails is only instant when one read of each file serves the keys and the
// pixels and the pixels are unpacked without detours.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <map>
#include <vector>

namespace kalmora {

using PngText = std::map<QByteArray, QString>;

// The chunks of a PNG held in memory, found in one walk over it without copying.
struct PngChunks {
    bool whole = false;        // signature, IHDR first, IEND reached, every CRC checked and right
    PngText text;              // tEXt, zTXt and iTXt
    QByteArrayView header;     // IHDR's body
    std::vector<QByteArrayView> data;  // IDAT bodies in order
    bool transparencyKey = false;      // tRNS
};
// With checkCrc false only the text is trustworthy; whole then means the structure held.
PngChunks walkPng(QByteArrayView png, bool checkCrc = true);

// Width and height the PNG's header declares, read from its first bytes alone; an empty
// size when it does not start as a PNG does.
QSize pngDeclaredSize(QByteArrayView png);

// The pixels of a whole PNG as 32 bits per pixel (ARGB32 where it has alpha, else RGB32).
// Eight-bit grey and colour pictures without interlace, the form thumbnails take, are
// unpacked here; any other form goes to the toolkit's reader. A null image on failure.
QImage decodePng(QByteArrayView png);
// The same forms shrunk by a whole factor while their rows are unpacked, each factor x factor
// block averaged (BoxShrink): a large PNG made small without holding it whole. *handled is
// false for the forms left to the toolkit; a null image with *handled true is damage.
QImage decodePngShrunk(QByteArrayView png, int factor, bool* handled);

// A PNG of image (RGB, or RGBA where it has alpha) with text as tEXt chunks right after the
// header, where the cache's readers look first. Each row is stored as the difference to
// its left neighbour and deflated at the fastest level: thumbnails are written while a
// page is shown and read back every time it is shown again, and this form is both quick
// to make and quick to unpack, for files no larger than the toolkit's. Empty on failure.
QByteArray encodeThumbnailPng(const QImage& image, const PngText& text);

// The same PNG with its text chunks replaced by text; the pixels are kept as they are.
QByteArray withPngText(QByteArrayView png, const PngText& text);

} // namespace kalmora
