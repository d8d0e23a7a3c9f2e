#pragma once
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
