#pragma once
// Reading pictures for every view (list view header, gallery, viewer, thumbnails),
// so all of them follow one extension rule and one decode limit. Pictures come
// upright (their orientation applied), in sRGB, and every size is the shown one.

#include "pictures/PictureFormats.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

namespace kalmora {

// A failure of the functions below is on the picture's file with the decoder's reason
// (failureReason() gives it as the views show it).

// Width and height as shown, read from the file header where the format allows it,
// else by decoding.
Result<QSize> readPictureSize(const QString& path);

// How much of a camera RAW file to show: the camera's embedded preview, or the sensor data
// developed (slow: the viewer at 100%). Other formats are the same either way.
enum class PictureDetail { Preview, Full };

// The whole picture, upright, at its own size.
Result<QImage> loadPicture(const QString& path, PictureDetail detail = PictureDetail::Preview);

// The picture upright and fitted into a box x box square (FitWithin, at least 1 x 1),
// decoded at reduced size where the format can; always 32 bits per pixel. shownSize
// receives the picture's own shown width and height.
Result<QImage> loadPictureFitted(const QString& path, int box, QSize* shownSize = nullptr);

// A picture fitted into box x box but never enlarged: what a thumbnail cache keeps.
struct FittedPicture {
    QImage image;           // upright, 32 bits per pixel; null on failure
    QSize shownSize;        // the picture's own shown width and height
    QString error;
    bool undecodable = false;  // opened as a known format but its content could not be decoded
};
FittedPicture loadPictureWithin(const QString& path, int box);
// The same fitted into a width x height box (a screen or a view), never enlarged.
// threads: how many a decoder that can may use (a picture waited for alone).
FittedPicture loadPictureWithin(const QString& path, QSize box, int threads = 1);

// What a script wants to know of a picture without seeing it.
struct PictureInfo {
    bool ok = false;
    QString type;           // the list view's type text of the decoded format
    QSize shownSize;
    int frames = 1;
    bool icc = false;       // carries a colour profile
    QString error;
};
PictureInfo readPictureInfo(const QString& path);

// The frames of an animated GIF or WebP with their delays; a still picture gives one frame.
Result<std::vector<AnimationFrame>> loadAnimation(const QString& path);

} // namespace kalmora
