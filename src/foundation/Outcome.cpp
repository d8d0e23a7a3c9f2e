/*
 * Builds every failure through failed() and turns it into a sentence whose form depends on whether
 * doing_ is empty.
 */
#include "foundation/Outcome.h"

#include <cstring>

namespace kalmora {

Outcome Outcome::failed(std::string doing, std::string file, std::string message, int errorNumber)
{
    Outcome o;
    o.failed_ = true;
    o.doing_ = std::move(doing);
    o.file_ = std::move(file);
    o.message_ = std::move(message);
    o.errorNumber_ = errorNumber;
    return o;
}

Outcome Outcome::failedErrno(std::string doing, std::string file, int errorNumber)
{
    return failed(std::move(doing), std::move(file), std::strerror(errorNumber), errorNumber);
}

Outcome Outcome::failedWith(std::string text, std::string file)
{
    // The empty doing marks the text as a complete sentence, so text() returns it without putting
    // the file name in front.
    return failed({}, std::move(file), std::move(text));
}

std::string Outcome::text() const
{
    if (!failed_)
        return {};
    if (doing_.empty())
        return message_;
    return doing_ + " \"" + file_ + "\": " + message_;
}

} // namespace kalmora
