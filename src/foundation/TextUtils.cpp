/*
 * Compares names without regard to case by folding them to a common form, and paths by the
 * platform's rule. SameText and CompareText walk plain ASCII byte by byte without allocating, and
 * hand over to FoldCase once a byte of 0x80 or above turns up. FoldCase decodes each UTF-8
 * sequence, folds the code point through Qt and encodes it again.
 */
#include "foundation/TextUtils.h"

#include <QChar>

namespace kalmora {
namespace {

inline unsigned char lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool isAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Strict UTF-8 decoding of one sequence at s[i]; answers its length, or 0 when the
// bytes there are not a valid sequence (overlong, surrogate, beyond U+10FFFF, cut).
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    size_t len;
    char32_t min;
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong ones, and
    // 0xF5 upwards would pass U+10FFFF, so none of them may lead.
    if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else return 0;
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80)
            return 0;
        // The bytes C3 84 give 3, then 3 * 64 + 4 = 196, which is U+00C4.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule out everything: E0 80 80 decodes to 0, below the 0x800
    // that three bytes must reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int compareBytes(std::string_view a, std::string_view b)
{
    // The comparison treats bytes as unsigned, and for valid UTF-8 that is also the order of the
    // code points.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

std::string FoldCase(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(lowerAscii(c));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t len = decodeUtf8(s, i, cp);
        if (len == 0) {
            // Bytes that are not UTF-8 stay as they are, so distinct names never fold together.
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // One code point folds to exactly one, but its length may change: the Kelvin sign U+212A
        // takes three bytes and folds to the single byte "k".
        appendUtf8(out, QChar::toCaseFolded(cp));
        i += len;
    }
    return out;
}

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() == b.size()) {
        for (size_t i = 0; i < a.size(); ++i) {
            const unsigned char ca = static_cast<unsigned char>(a[i]);
            const unsigned char cb = static_cast<unsigned char>(b[i]);
            // The OR tests the high bit of both bytes at once. Equal bytes so far prove nothing
            // about the rest, so both names are folded whole.
            if ((ca | cb) >= 0x80)
                return FoldCase(a) == FoldCase(b);
            if (lowerAscii(ca) != lowerAscii(cb))
                return false;
        }
        return true;
    }
    // Folding beyond ASCII can change the length in bytes.
    if (isAscii(a) && isAscii(b))
        return false;
    return FoldCase(a) == FoldCase(b);
}

int CompareText(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        // Everything before i was ASCII in both names and equal after folding, so i starts a
        // character in each and the rests alone decide the order.
        if ((ca | cb) >= 0x80)
            return compareBytes(FoldCase(a.substr(i)), FoldCase(b.substr(i)));
        const unsigned char la = lowerAscii(ca);
        const unsigned char lb = lowerAscii(cb);
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    // Equal so far; a non-empty rest never folds to nothing.
    if (a.size() == b.size())
        return 0;
    // A name that is the beginning of the other sorts first: "ab" comes before "ABC".
    return a.size() < b.size() ? -1 : 1;
}

bool SamePath(std::string_view a, std::string_view b)
{
#ifdef _WIN32
    return SameText(a, b);
#else
    return a == b;
#endif
}

// Has to take the same branch as SamePath on each platform; otherwise paths that count as equal
// would end up under different keys.
std::string PathKey(std::string_view path)
{
#ifdef _WIN32
    return FoldCase(path);
#else
    return std::string(path);
#endif
}

std::string CountOf(size_t n, std::string_view singular, std::string_view plural)
{
    return std::to_string(n) + ' ' + std::string(n == 1 ? singular : plural);
}

} // namespace kalmora
