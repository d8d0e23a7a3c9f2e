#include "foundation/TextUtils.h"

#include <gtest/gtest.h>

using namespace kalmora;

namespace {

struct NamePair {
    const char* a;
    const char* b;
    bool same;
};

// Simple Unicode case folding beyond ASCII; bytes that are not UTF-8 compare as they are.
const NamePair kNames[] = {
    {"abc", "ABC", true},
    {"Category 1", "category 1", true},
    {"a", "b", false},
    {"abc", "abcd", false},
    {"", "", true},
    {"", "a", false},
    {"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC", true},           // ÄÖÜ / äöü
    {"\xCE\xA9\xCE\x9C\xCE\x88\xCE\x93\xCE\x91", "\xCF\x89\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", true},  // ΩΜΈΓΑ / ωμέγα
    {"\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\xBF\xD0\xA0\xD0\x98", true},            // При / пРИ
    {"\xE2\x84\xAA", "k", true},                                                // Kelvin sign folds to k
    {"stra\xC3\x9F" "e", "STRASSE", false},                                     // no full folding of ß
    {"\xC3\xA9", "e", false},
    {"\xFF", "\xFE", false},                                                    // not UTF-8: stays distinct
    {"\xFF" "A", "\xFF" "a", true},
    {"\xC3", "\xC3\x84", false},                                                // cut sequence
};

} // namespace

TEST(TextUtils, SameTextFoldCaseAndCompareTextAgree)
{
    for (const NamePair& c : kNames) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(SameText(c.a, c.b), c.same);
        EXPECT_EQ(SameText(c.b, c.a), c.same);
        EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.same);
        EXPECT_EQ(CompareText(c.a, c.b) == 0, c.same);
        EXPECT_EQ(CompareText(c.a, c.b), -CompareText(c.b, c.a));
    }
}

TEST(TextUtils, CompareTextOrdersByFoldedText)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } const cases[] = {
        {"a", "B", -1},
        {"B", "a", 1},
        {"ab", "ABC", -1},
        {"Zeta", "alpha", 1},
        {"x\xC3\x89", "X\xC3\xA9", 0},   // xÉ / Xé
        {"\xC3\xA9", "f", 1},             // é after f: code point order
        {"A\xC3\xA9", "a\xC3\xAA", -1},   // é before ê
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(CompareText(c.a, c.b), c.sign);
    }
}

TEST(TextUtils, FoldCaseLowersAndKeepsOtherBytes)
{
    EXPECT_EQ(FoldCase("M\xC3\x84rz 2024.JPG"), "m\xC3\xA4rz 2024.jpg");
    EXPECT_EQ(FoldCase(std::string_view("A\0B\xFF", 4)), std::string("a\0b\xFF", 4));
}

TEST(TextUtils, SamePathFollowsThePlatform)
{
    EXPECT_TRUE(SamePath("/home/u/a.jpg", "/home/u/a.jpg"));
#ifdef _WIN32
    EXPECT_TRUE(SamePath("C:\\A.jpg", "c:\\a.JPG"));
#else
    EXPECT_FALSE(SamePath("/home/u/a.jpg", "/home/u/A.jpg"));
#endif
}
