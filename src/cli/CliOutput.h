#pragma once
// What kalmora-cli says and how: exit statuses, errors (also as JSON under --json),
// JSON texts and the full form of the paths it takes.

#include <string>

namespace kalmora::cli {

constexpr int kOk = 0, kProblems = 1, kError = 2;

// Under --json an error is also a JSON object on standard output.
void setJsonErrors(bool on);

// The message on standard error; under --json also {"error": message, "file": file} on
// standard output (file null when empty), with `extra` (",\"key\":value..." ) inside.
// Returns kError.
int fail(const std::string& message, const std::string& file = {}, const std::string& extra = {});

// A JSON string literal of the bytes.
std::string json(const std::string& text);
// A stored number ("-1", "2048") as a JSON number; null when it is none.
std::string jsonNumber(const std::string& text);

// A path the command line was given, made full against the working folder.
std::string fullPath(const std::string& path);

} // namespace kalmora::cli
