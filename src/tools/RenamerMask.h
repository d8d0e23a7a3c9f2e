#pragma once
// The renamer's mask: its variables and the checks a new file name must pass.

#include <cstdint>
#include <string>

namespace kalmora {

struct MaskValues {
    std::int64_t size = 0;  // bytes
    int width = 0;
    int height = 0;
    int number = 1;         // running number, from 1
};

// The running number with one "0" in front below 10.
std::string LeadZero(int number);
// The running number with "00" in front below 10 and one "0" below 100.
std::string Lead100(int number);

// The mask with "%size%", "%width%", "%height%", "%LeadZero%" and "%Lead100%"
// replaced (without regard to case) by their values.
std::string ExpandMask(const std::string& mask, const MaskValues& values);
// Whether the mask reads the picture's width or height, or the file's size.
bool MaskNeedsPictureSize(const std::string& mask);
bool MaskNeedsFileSize(const std::string& mask);

// Why a file may not be given the name base + extension in a folder whose names may be
// at most nameMax bytes long; empty when it may.
std::string NameRefusal(const std::string& base, const std::string& extension, long nameMax);

} // namespace kalmora
