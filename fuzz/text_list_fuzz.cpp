// libFuzzer target for the plain text lists of files and folders, read from files other
// programs wrote (any line breaks, blanks, control characters, no final break).
// Oracles: every line is non-empty, holds no line break and has no blank or control
// character at either end; the lines written and read again are the same lines; reading
// the file gives what splitting its bytes gives.

#include "FuzzSupport.h"
#include "tools/TextList.h"

using namespace kalmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = SplitTextList(bytes);
    for (const std::string& line : lines) {
        fuzz::check(!line.empty(), "empty line kept");
        fuzz::check(line.find_first_of("\r\n") == std::string::npos, "line break inside a line");
        fuzz::check(static_cast<unsigned char>(line.front()) > ' ' && static_cast<unsigned char>(line.back()) > ' ',
                    "blank or control character at a line's end");
    }
    fuzz::check(SplitTextList(FormatTextList(lines)) == lines, "written lines do not read back");

    const Result<std::vector<std::string>> read = ReadTextList(fuzz::memFile(0, bytes));
    fuzz::check(read.ok(), "reading the list failed");
    fuzz::check(read.value() == lines, "reading the file differs from splitting its bytes");
    return 0;
}
