/*
 * Cuts the extension off a path, and looks up a lower-cased extension as a substring, in the
 * picture filter to accept a file or in the format table to describe it.
 */
#include "pictures/FileTypes.h"

#include "pictures/PictureFormats.h"

namespace kalmora {

std::string ExtractFileExt(std::string_view path)
{
    // The dot is sought in the file name alone, so /a.b/c has no extension.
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
    return std::string_view(PictureFilter).find(LowerAscii(extension)) != std::string_view::npos;
}

std::string FileTypeDescription(std::string_view extension)
{
    const std::string e = LowerAscii(extension);
    // An empty string is found in any text, so it would take the first format's description.
    if (e.empty())
        return {};
    // The format table's extension lists are the rule strings, in order.
    for (const PictureFormat& f : pictureFormats())
        if (std::string_view(f.extensions).find(e) != std::string_view::npos)
            return f.typeText;
    return e;
}

} // namespace kalmora
