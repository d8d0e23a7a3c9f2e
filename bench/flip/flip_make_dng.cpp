// Writes a camera RAW file (DNG) of a full-size sensor around a full-size JPEG preview, as a
// camera does: flip_make_dng <source picture> <out.dng>
#include "support/MiniDng.h"

#include <QCoreApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: flip_make_dng <picture> <out.dng>\n");
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    kalmora::test::MiniDngOptions options;
    options.raw = picture.size();
    return kalmora::test::saveMiniDng(QString::fromLocal8Bit(argv[2]), picture, options) ? 0 : 1;
}
