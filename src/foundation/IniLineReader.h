#pragma once
// Reading an INI file as the store loads it: a byte stream cut into lines, and the
// optional clean-ups of content lines.

#include "foundation/IniCodecs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace kalmora::ini {

// Cuts a byte stream into lines as loading reads them: CR LF, LF or a lone CR end a
// line, Ctrl-Z ends the text, a line keeps at most 255 bytes. Works chunk by chunk, so
// the file is read through one buffer and never held whole.
class LineSplitter {
public:
    explicit LineSplitter(std::function<void(std::string_view)> onLine) : onLine_(std::move(onLine)) {}

    void feed(const char* p, size_t n)
    {
        if (stopped_)
            return;
        if (atStart_) {
            atStart_ = false;
            // A UTF-8 byte-order mark is skipped so that the first header is recognised.
            if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
                p += 3;
                n -= 3;
            }
        }
        bool stop = false;
        if (const void* z = std::memchr(p, kCtrlZ, n)) {
            n = size_t(static_cast<const char*>(z) - p);
            stop = true;
        }
        size_t i = 0;
        if (pendingCR_) {
            pendingCR_ = false;
            if (n > 0 && p[0] == '\n')
                i = 1;
        }
        // Next LF and CR at or after i, each searched once per hit so that text with
        // only one kind of line end stays linear.
        size_t nextLF = 0, nextCR = 0;
        bool haveLF = false, haveCR = false;
        while (i < n) {
            if (!haveLF || nextLF < i) {
                const void* f = std::memchr(p + i, '\n', n - i);
                nextLF = f ? size_t(static_cast<const char*>(f) - p) : n;
                haveLF = true;
            }
            if (!haveCR || nextCR < i) {
                const void* f = std::memchr(p + i, '\r', n - i);
                nextCR = f ? size_t(static_cast<const char*>(f) - p) : n;
                haveCR = true;
            }
            const size_t end = std::min(nextLF, nextCR);
            if (end == n) {  // the line goes on in the next chunk
                carry(p + i, n - i);
                break;
            }
            if (partial_) {
                carry(p + i, end - i);
                emitCarried();
            } else {
                onLine_(std::string_view(p + i, std::min(end - i, kMaxText)));
            }
            if (p[end] == '\r' && end + 1 == n)
                pendingCR_ = true;
            i = (p[end] == '\r' && end + 1 < n && p[end + 1] == '\n') ? end + 2 : end + 1;
        }
        if (stop) {
            finish();
            stopped_ = true;
        }
    }

    // The text ended: a last line without a line end still counts.
    void finish()
    {
        if (partial_)
            emitCarried();
    }

private:
    void carry(const char* p, size_t n)
    {
        partial_ = true;
        const size_t room = kMaxText - carried_.size();
        carried_.append(p, std::min(n, room));
    }
    void emitCarried()
    {
        onLine_(carried_);
        carried_.clear();
        partial_ = false;
    }

    std::function<void(std::string_view)> onLine_;
    std::string carried_;
    bool partial_ = false;
    bool pendingCR_ = false;
    bool atStart_ = true;
    bool stopped_ = false;
};

// Reads the file through a buffer of `bufferSize` bytes into `splitter`. False when
// there is no such file; a file that exists but cannot be read, or is no regular file
// (a folder, a named pipe), throws IniFileError without waiting for a writer.
bool readFile(const std::string& path, int32_t bufferSize, LineSplitter& splitter);

// The content-line parse options, applied in this order by the store.
void trimAroundEquals(std::string& s);
void stripQuotes(std::string& s);
void trimTrailing(std::string& s);

} // namespace kalmora::ini
