#pragma once
// How a core's file operation ended: done, or failed on a file with the system's message.
// The cores return it and never show anything; the command that called decides what the
// user sees (text() is the usual sentence: `Cannot read "<file>": <system message>`).

#include <optional>
#include <string>
#include <utility>

namespace kalmora {

class Outcome {
public:
    Outcome() = default;  // done

    // doing: what failed, as the start of the sentence ("Cannot read").
    static Outcome failed(std::string doing, std::string file, std::string message, int errorNumber = 0);
    // The system's message for errorNumber.
    static Outcome failedErrno(std::string doing, std::string file, int errorNumber);
    // A failure told by a lower layer in a sentence of its own.
    static Outcome failedWith(std::string text, std::string file = {});

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& file() const { return file_; }
    const std::string& message() const { return message_; }
    int errorNumber() const { return errorNumber_; }
    std::string text() const;

private:
    bool failed_ = false;
    std::string doing_, file_, message_;
    int errorNumber_ = 0;
};

// A value, or the failure that kept it from being made.
template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a done result
    Result(Outcome failure) : outcome_(std::move(failure)) {}  // NOLINT
    bool ok() const { return outcome_.ok(); }
    explicit operator bool() const { return ok(); }
    const Outcome& outcome() const { return outcome_; }
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    // The value, or fallback when it failed.
    T valueOr(T fallback) const& { return ok() ? *value_ : std::move(fallback); }
    T valueOr(T fallback) && { return ok() ? std::move(*value_) : std::move(fallback); }

private:
    std::optional<T> value_;
    Outcome outcome_;
};

} // namespace kalmora
