#pragma once
// Name and path comparison shared by every subsystem.

#include <string>
#include <string_view>

namespace kalmora {

// Names (sections, keys, categories, tags, search terms): equal without regard to case.
// ASCII fast path; UTF-8 beyond ASCII by Unicode case folding.
bool SameText(std::string_view a, std::string_view b);
// <0, 0, >0 without regard to case (same folding as SameText).
int CompareText(std::string_view a, std::string_view b);
// Folded form of a name, for hash keys: SameText(a,b) == (FoldCase(a) == FoldCase(b)).
std::string FoldCase(std::string_view s);
// Paths: case-sensitive on Linux, without regard to case on Windows.
bool SamePath(std::string_view a, std::string_view b);
// Key of a path in hash sets and maps: PathKey(a) == PathKey(b) exactly when SamePath(a, b).
std::string PathKey(std::string_view path);

// "1 entry", "2 entries", "0 entries": a count with its noun in the number English gives it.
std::string CountOf(size_t n, std::string_view singular, std::string_view plural);

// Bytes <-> QString at the widget edge are in QtBridge.h (platform).
} // namespace kalmora
