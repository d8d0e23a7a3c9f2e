/*
 * Shapes what the commands print: one error path that writes to standard error and, once JSON
 * errors are switched on, an object to standard output, quoted by the same function the commands
 * can use for results.
 */
#include "cli/CliOutput.h"

#include "foundation/Paths.h"

#include <cstdio>

namespace kalmora::cli {

namespace {
bool jsonErrors = false;
}

void setJsonErrors(bool on) { jsonErrors = on; }

int fail(const std::string& message, const std::string& file, const std::string& extra)
{
    std::fprintf(stderr, "kalmora-cli: %s\n", message.c_str());
    if (jsonErrors) {
        const std::string out = "{\"error\":" + json(message) + ",\"file\":" + (file.empty() ? "null" : json(file)) +
                                extra + "}\n";
        std::fputs(out.c_str(), stdout);
    }
    return kError;
}

std::string json(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative and be
    // escaped as a control character.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string jsonNumber(const std::string& text)
{
    size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    // At most 18 digits, so the value fits a long long and stoll below cannot throw; a lone "-"
    // gets i = 0 and fails the digit test.
    if (text.empty() || i == text.size() || text.size() - i > 18)
        return "null";
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return "null";
    // JSON allows no leading zeros: "007" is written as 7.
    return std::to_string(std::stoll(text));
}

std::string fullPath(const std::string& path) { return path.empty() ? path : AbsolutePath(path); }

} // namespace kalmora::cli
