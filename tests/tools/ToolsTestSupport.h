#pragma once
// Small files for the tools' tests, made in a temporary folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
// Small file helpers shared by the file tool tests.

#include "support/FileBytes.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace kalmora::test {

class ToolFolder {
public:
    // The folder with the separator at its end.
    std::string path() const { return dir_.path().toStdString() + "/"; }
    std::string file(const std::string& name) const { return path() + name; }

    // A picture of the given size; the format follows the extension whatever its case.
    std::string picture(const std::string& name, int width = 8, int height = 6) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString suffix = QFileInfo(QString::fromStdString(name)).suffix().toUpper();
        image.save(QString::fromStdString(file(name)), suffix.toLatin1().constData());
        return file(name);
    }
    std::string text(const std::string& name, const std::string& bytes) const
    {
        QFile f(QString::fromStdString(file(name)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes.data(), qint64(bytes.size()));
        return file(name);
    }
    std::string folder(const std::string& name) const
    {
        QDir().mkpath(QString::fromStdString(file(name)));
        return file(name) + "/";
    }

private:
    QTemporaryDir dir_;
};

inline bool exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

inline std::string contents(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return {b.constData(), size_t(b.size())};
}

// A temporary folder with a source and a target folder in it, both ending with '/'.
class SourceAndTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        src_ = dir_.path().toStdString() + "/src/";
        dst_ = dir_.path().toStdString() + "/dst/";
        std::filesystem::create_directories(src_);
        std::filesystem::create_directories(dst_);
    }

    QTemporaryDir dir_;
    std::string src_, dst_;
};

// A picture of one colour saved at path (format by extension), folders made as needed.
inline bool savePicture(const std::string& path, int width, int height, QColor color)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image.save(QString::fromStdString(path));
}

} // namespace kalmora::test
