/*
 * Builds new file names from a mask and judges whether a name can be used. ExpandMask puts the
 * numbers into the mask, padded by LeadZero or Lead100 where the mask asks for it. NameRefusal
 * looks at base and extension joined, since together they make the name on disk. Nothing is kept
 * between calls.
 */
#include "tools/RenamerMask.h"

#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"

namespace kalmora {

// Zeros are put in front in place: GCC 12 at -O2 warns (-Wrestrict) on "literal" + string.
std::string LeadZero(int number)
{
    std::string text = std::to_string(number);
    if (number < 10)
        text.insert(text.begin(), '0');
    return text;
}

std::string Lead100(int number)
{
    std::string text = std::to_string(number);
    // 7 becomes "007" and 42 becomes "042"; from 100 on the text stays as it is.
    if (number < 100)
        text.insert(0, number < 10 ? 2 : 1, '0');
    return text;
}

std::string ExpandMask(const std::string& mask, const MaskValues& values)
{
    std::string name = ReplaceAllNoCase(mask, "%size%", std::to_string(values.size));
    name = ReplaceAllNoCase(name, "%width%", std::to_string(values.width));
    name = ReplaceAllNoCase(name, "%height%", std::to_string(values.height));
    name = ReplaceAllNoCase(name, "%LeadZero%", LeadZero(values.number));
    return ReplaceAllNoCase(name, "%Lead100%", Lead100(values.number));
}

bool MaskNeedsPictureSize(const std::string& mask)
{
    // Folded first, so that "%Width%" is found by the lower-case spelling, just as ExpandMask
    // would replace it.
    const std::string folded = FoldCase(mask);
    return folded.find("%width%") != std::string::npos || folded.find("%height%") != std::string::npos;
}

bool MaskNeedsFileSize(const std::string& mask)
{
    return FoldCase(mask).find("%size%") != std::string::npos;
}

std::string NameRefusal(const std::string& base, const std::string& extension, long nameMax)
{
    const std::string name = base + extension;
    if (name.find('\0') != std::string::npos)
        return "the new name holds a NUL byte";
    if (name.find('/') != std::string::npos)
        return "the new name holds a \"/\" and would leave the folder";
    // Tested before the leading dot below, which would catch both names too but give a less
    // fitting reason.
    if (name == "." || name == "..")
        return "\"" + name + "\" names no file";
    if (name.empty() || name.front() == '.') {
        // On Linux a leading dot hides the file.
        return base.empty() ? "the name before the extension is empty, which would hide the file"
                         : "a name starting with \".\" would hide the file";
    }
    // size() counts bytes, not characters: "ä" in UTF-8 takes two. A nameMax of 0 or less switches
    // the check off.
    if (nameMax > 0 && static_cast<long>(name.size()) > nameMax)
        return "the new name is " + std::to_string(name.size()) + " bytes long, over the file system's limit of "
               + std::to_string(nameMax);
    return {};
}

} // namespace kalmora
