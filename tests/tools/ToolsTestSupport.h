#pragma once
// Small file helpers shared by the file tool tests.

#include <QColor>
#include <QImage>
#include <QString>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kalmora::test {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A picture of one colour saved at path (format by extension), folders made as needed.
inline bool savePicture(const std::string& path, int width, int height, QColor color)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image.save(QString::fromStdString(path));
}

} // namespace kalmora::test
