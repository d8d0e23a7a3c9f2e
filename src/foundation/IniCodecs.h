#pragma once
// How the INI store turns texts into lines and values: the length rule of every text,
// numbers, the numbered keys of lists, and colours.

#include <QColor>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalmora::ini {

constexpr size_t kMaxText = 255;  // bytes of a line, a section name, a key or a value
constexpr char kCtrlZ = 0x1A;

// A text as the store keeps it: at most kMaxText bytes, and stopped at a line end or
// Ctrl-Z, which would split the line or end the file when it is read back.
inline std::string_view cut(std::string_view s)
{
    if (s.size() > kMaxText)
        s = s.substr(0, kMaxText);
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 && (c == '\r' || c == '\n' || c == kCtrlZ))
            return s.substr(0, i);
    }
    return s;
}

// "0x"/"0X" and hex digits, or an optional sign and decimal digits; nothing else.
bool parseInt32(std::string_view s, int32_t& out);
// Numbered list keys "1", "2", ...: canonical decimal only, as WriteList writes them.
bool listKeyNumber(std::string_view key, int64_t limit, int64_t& n);

// Colours: the toolkit's names, else the 32-bit ARGB value ("$AARRGGBB", hex or decimal).
std::string colourText(const QColor& colour);
// Throws IniConvertError for a text that is neither.
QColor parseColour(const std::string& text);

} // namespace kalmora::ini
