/*
 * Converts colours and 32-bit integers between INI text and values. Both colour directions share
 * one name table, built on first use: writing prefers a name and falls back to "$" with eight hex
 * digits, which reading accepts too. All number forms go through parseUnsigned, whose limit
 * argument does the range check. Bad integers are reported by false, bad colours by an exception.
 */
#include "foundation/IniCodecs.h"

#include "foundation/BigIniFile.h"
#include "foundation/TextUtils.h"

#include <climits>
#include <cstdio>
#include <unordered_map>

namespace kalmora::ini {

namespace {

struct ColourNames {
    std::unordered_map<std::string, QRgb> byName;  // lower-case name -> colour
    std::unordered_map<QRgb, std::string> byValue; // first name of each colour
};

const ColourNames& colourNames()
{
    static const ColourNames names = [] {
        ColourNames n;
        for (const QString& name : QColor::colorNames()) {
            const QRgb rgba = QColor(name).rgba();
            const QByteArray bytes = name.toLower().toUtf8();
            const std::string key(bytes.constData(), size_t(bytes.size()));
            // emplace keeps an existing entry, so both "aqua" and "cyan" can be read, while their
            // shared value is written under whichever name Qt lists first.
            n.byName.emplace(key, rgba);
            n.byValue.emplace(rgba, key);
        }
        return n;
    }();
    return names;
}

} // namespace

bool parseInt32(std::string_view s, int32_t& out)
{
    uint64_t v;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        // Hex is capped at INT32_MAX and takes no sign: "0x7FFFFFFF" parses, "0x80000000" and
        // "-0x10" are refused.
        if (!parseUnsigned(s.substr(2), 16, INT32_MAX, v))
            return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (!parseUnsigned(s, 10, negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX), v))
        return false;
    // "-2147483648" leaves 2147483648 in v, too big for int32_t, so the negation is done in 64
    // bits.
    out = static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    return true;
}


std::string colourText(const QColor& colour)
{
    const QRgb rgba = colour.rgba();
    const auto& names = colourNames();
    if (const auto it = names.byValue.find(rgba); it != names.byValue.end())
        return it->second;
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(rgba));
    return buf;
}

QColor parseColour(const std::string& text)
{
    const auto& names = colourNames();
    if (const auto it = names.byName.find(FoldCase(text)); it != names.byName.end())
        return QColor::fromRgba(it->second);
    std::string_view s = text;
    uint64_t v;
    if (!s.empty() && s[0] == '$') {
        // At most eight digits, even with leading zeros. Missing digits count as zero from the
        // left: "$FF" is blue with alpha 0.
        if (s.size() <= 9 && parseUnsigned(s.substr(1), 16, UINT32_MAX, v))
            return QColor::fromRgba(static_cast<QRgb>(v));
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        if (s.size() <= 10 && parseUnsigned(s.substr(2), 16, UINT32_MAX, v))
            return QColor::fromRgba(static_cast<QRgb>(v));
    } else {
        // Decimal; a negative number stands for the same 32 bits.
        const bool negative = !s.empty() && s[0] == '-';
        if (!s.empty() && (s[0] == '-' || s[0] == '+'))
            s.remove_prefix(1);
        // "-65536" gives 0 - 0x10000 = 0xFFFF0000, opaque red.
        if (parseUnsigned(s, 10, negative ? uint64_t(INT32_MAX) + 1 : UINT32_MAX, v))
            return QColor::fromRgba(static_cast<QRgb>(negative ? uint32_t(0) - uint32_t(v) : uint32_t(v)));
    }
    throw IniConvertError("\"" + text + "\" is not a valid colour value");
}

} // namespace kalmora::ini
