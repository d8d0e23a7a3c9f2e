#pragma once
// Reading pictures for every view (list view header, gallery, viewer, thumbnails),
// so all of them follow one extension rule and one decode limit. Pictures come
// upright (EXIF orientation applied) and every size is the shown one.

#include <QImage>
#include <QSize>
#include <QString>

namespace kalmora {

// Width and height as shown, read from the file header where the format allows it,
// else by decoding. Invalid size on failure, with the reason in error.
QSize readPictureSize(const QString& path, QString* error = nullptr);

// The whole picture, upright, at its own size; a null image on failure.
QImage loadPicture(const QString& path, QString* error = nullptr);

// The picture upright and fitted into a box x box square (FitWithin, at least 1 x 1),
// decoded at reduced size where the format can; always 32 bits per pixel. shownSize
// receives the picture's own shown width and height. A null image on failure.
QImage loadPictureFitted(const QString& path, int box, QSize* shownSize = nullptr, QString* error = nullptr);

// A picture fitted into box x box but never enlarged: what a thumbnail cache keeps.
struct FittedPicture {
    QImage image;           // upright, 32 bits per pixel; null on failure
    QSize shownSize;        // the picture's own shown width and height
    QString error;
    bool undecodable = false;  // opened as a known format but its content could not be decoded
};
FittedPicture loadPictureWithin(const QString& path, int box);

} // namespace kalmora
