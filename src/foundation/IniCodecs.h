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

// Inline: WriteList runs these for every line of a list.
inline bool hexDigit(char c, uint32_t& v)
{
    if (c >= '0' && c <= '9') v = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f') v = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = uint32_t(c - 'A' + 10);
    else return false;
    return true;
}

// Digits only, at least one; false on overflow beyond `limit`.
inline bool parseUnsigned(std::string_view s, unsigned base, uint64_t limit, uint64_t& out)
{
    if (s.empty())
        return false;
    uint64_t v = 0;
    for (const char c : s) {
        uint32_t d;
        if (base == 16) {
            if (!hexDigit(c, d))
                return false;
        } else {
            if (c < '0' || c > '9')
                return false;
            d = uint32_t(c - '0');
        }
        v = v * base + d;
        if (v > limit)
            return false;
    }
    out = v;
    return true;
}

// "0x"/"0X" and hex digits, or an optional sign and decimal digits; nothing else.
bool parseInt32(std::string_view s, int32_t& out);

// Numbered list keys "1", "2", ...: canonical decimal only, as WriteList writes them.
inline bool listKeyNumber(std::string_view key, int64_t limit, int64_t& n)
{
    if (key.empty() || key.size() > 10 || key[0] == '0')
        return false;
    uint64_t v;
    if (!parseUnsigned(key, 10, uint64_t(limit), v))
        return false;
    n = static_cast<int64_t>(v);
    return true;
}

// Colours: the toolkit's names, else the 32-bit ARGB value ("$AARRGGBB", hex or decimal).
std::string colourText(const QColor& colour);
// Throws IniConvertError for a text that is neither.
QColor parseColour(const std::string& text);

} // namespace kalmora::ini
