#include "CaseFold.h"
#include "FilterLines.h"

#include <gtest/gtest.h>

using namespace FilterSet;

namespace {

struct ActiveCase {
    int index;
    const char *filterString;
    const char *name;
};

TEST(FilterLines, ActiveFilterStringAndNameFollowTheNameRules)
{
    const FilterLines lines = {
        "Images=*.jpg;*.gif", // 1
        "a=b=c",              // 2: the filter string keeps its own "="
        "no equals",          // 3: no "=", so an empty name
        "=first empty",       // 4: the first line with an empty name
        "IMAGES=*.png",       // 5: same name as line 1 but for case
        "=second empty",      // 6
        "\xC3\x9Cml=*.u",     // 7: "Üml"
        "\xC3\xBCML=*.v",     // 8: "üML", the same name
    };
    const ActiveCase cases[] = {
        {0, "*", "All files"},
        {1, "*.jpg;*.gif", "Images"},
        {2, "b=c", "a"},
        {3, "first empty", ""},
        {4, "first empty", ""},
        {5, "*.jpg;*.gif", "IMAGES"},
        {6, "first empty", ""},
        {7, "*.u", "\xC3\x9Cml"},
        {8, "*.u", "\xC3\xBCML"},
        // After an edit shortened the list the position may lie beyond it.
        {9, "*", "All files"},
        {1000, "*", "All files"},
        {-1, "*", "All files"},
    };
    for (const ActiveCase &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetActiveFilterString(lines, c.index), c.filterString);
        EXPECT_EQ(GetActiveFilterName(lines, c.index), c.name);
    }
}

TEST(FilterLines, EmptyNameWithoutAnyLineStartingWithEqualsHasAnEmptyFilter)
{
    const FilterLines lines = {"just text", "Music=*.mp3"};
    EXPECT_EQ(GetActiveFilterString(lines, 1), "");
    EXPECT_EQ(GetActiveFilterName(lines, 1), "");
    EXPECT_EQ(ValueForName(lines, "music"), "*.mp3");
    EXPECT_EQ(ValueForName(lines, "Video"), "");
}

TEST(FilterLines, NoFiltersMeansAllFiles)
{
    for (int index : {0, 1}) {
        EXPECT_EQ(GetActiveFilterString({}, index), "*");
        EXPECT_EQ(GetActiveFilterName({}, index), "All files");
    }
}

struct FoldCase {
    const char *a;
    const char *b;
    bool equal;
};

TEST(FilterLines, NamesCompareWithoutRegardToCase)
{
    const FoldCase cases[] = {
        {"Images", "iMAGES", true},
        {"", "", true},
        {"Image", "Images", false},
        {"a=b", "A=B", true},
        {"\xC3\x84pfel", "\xC3\xA4PFEL", true},   // Äpfel, äPFEL
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1", true}, // ΣΑ, σα
        {"\xD0\x96", "\xD0\xB6", true},            // Ж, ж
        {"\xC3\x84", "\xC3\xA5", false},           // Ä, å
        // Not UTF-8 (Latin-1 bytes): only ASCII letters fold.
        {"\xC4X", "\xC4x", true},
        {"\xC4", "\xE4", false},
        // Valid and invalid text never meet.
        {"\xC3\x84", "\xC4", false},
    };
    for (const FoldCase &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(NamesEqual(c.a, c.b), c.equal);
        EXPECT_EQ(NamesEqual(c.b, c.a), c.equal);
    }
}

} // namespace
