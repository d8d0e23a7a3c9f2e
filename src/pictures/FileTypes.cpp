#include "pictures/FileTypes.h"

namespace kalmora {

std::string ExtractFileExt(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool IsSupportedExtension(std::string_view extension)
{
    if (extension.empty())
        return false;
    return std::string_view(SupportedExtensions).find(LowerAscii(extension)) != std::string_view::npos;
}

std::string FileTypeDescription(std::string_view extension)
{
    struct Rule { std::string_view list; const char* text; };
    static constexpr Rule rules[] = {
        {" .jpeg .jpg .jpe ", "JPEG Image File"},
        {" .png .mng ", "Portable Network Graphics Image"},
        {" .bmp ", "Windows Bitmap Image Files"},
        {" .wmf ", "Windows GDI Meta File"},
        {" .gif ", "Compuserve Animated Graphic, (.gif)"},
    };
    const std::string e = LowerAscii(extension);
    if (e.empty())
        return {};
    for (const Rule& r : rules)
        if (r.list.find(e) != std::string_view::npos)
            return r.text;
    return e;
}

} // namespace kalmora
