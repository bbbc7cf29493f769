#include "RoutineTrail.h"
#include "Wildcard.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The matcher exactly as the program has always described it: exhaustive
// backtracking over single bytes. Exponential, so only for short inputs.
bool ReferenceMatch(const std::string &t, std::size_t ti, const std::string &p, std::size_t pi)
{
    if (p.compare(pi, std::string::npos, "*") == 0)
        return true;
    if (ti == t.size())
        return pi == p.size();
    if (pi == p.size())
        return false;
    if (p[pi] == '*')
        return ReferenceMatch(t, ti, p, pi + 1) || ReferenceMatch(t, ti + 1, p, pi);
    if (p[pi] == '?' || p[pi] == t[ti])
        return ReferenceMatch(t, ti + 1, p, pi + 1);
    return false;
}

TEST(Split, CutsAtEverySeparatorKeepingEmptyPieces)
{
    struct Case {
        std::string text, sep;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", ";", {""}},
        {"a", ";", {"a"}},
        {"a;", ";", {"a", ""}},
        {";a", ";", {"", "a"}},
        {"a;;b", ";", {"a", "", "b"}},
        {"a;b", "", {"a;b"}},
        {"a--b--", "--", {"a", "b", ""}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> list{"kept"};
        split(c.text, c.sep, list);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(list, expected) << "'" << c.text << "' by '" << c.sep << "'";
    }
}

TEST(FileMatchesFilter, KnownCases)
{
    struct Case {
        const char *name, *filter;
        bool matches;
    } cases[] = {
        {"anything.bin", "*", true},
        {"", "*", true},
        {"x", "", false},
        {"", "", true},         // an empty pattern matches only the empty text
        {"x", "   ", false},    // blanks only: no file name
        {"README", "*.*", false},
        {"a.", "*.*", true},
        {".cfg", "*.*", true},
        {"notes.txt", "*.TXT", false},
        {"notes.txt", "*.txt", true},
        {"a", "a*", true},
        {"a", "a**", false},    // a used-up name accepts one remaining star only
        {"ab", "a**", true},
        {"", "**", false},
        {"abc", "**", true},
        {"a", "a?", false},
        {"ab", "a?", true},
        {"abc", "*b", false},
        {"x.txt", " *.txt ; *.doc ", true},
        {"y.doc", " *.txt ; *.doc ", true},
        {"y.docx", " *.txt ; *.doc ", false},
        {"x.txt", "*.txt;", true},
        {"x.doc", "*.txt;", false},
        {"x.txt", "\t*.txt\r\n", true},  // control characters are trimmed too
        {"[a].txt", "[a]*", true},       // brackets are plain characters
        {"a", "[a]", false},
        {"back\\slash", "back\\*", true},
        {"-rf", "-*", true},
        {"new\nline", "new?line", true},
        // "?" takes one character, and a UTF-8 sequence is one character.
        {"caf\xC3\xA9", "caf?", true},
        {"caf\xC3\xA9", "caf??", false},
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "??.txt", true},
        {"\xF0\x9F\x98\x80", "?", true},
        // Bytes that are not valid UTF-8 count one each.
        {"\xFF\xFE", "??", true},
        {"\xFF\xFE", "?", false},
        {"\xC3", "?", true},             // truncated sequence
        {"\xC3(", "??", true},           // lead byte without continuation
        // A star never stops inside a character.
        {"\xC3\xA9", "*\xA9", false},
        {"\xC3\xA9", "\xC3\xA9", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileMatchesFilter(c.name, c.filter), c.matches) << "'" << c.name << "' with '" << c.filter << "'";
}

TEST(FileMatchesFilter, LeavesMatcherTrail)
{
    Trail::Clear();
    FileMatchesFilter("a.txt", "*.doc;*.txt");
    EXPECT_EQ(Trail::Get(), "MatchStrings");
    std::vector<std::string> list;
    split("a;b", ";", list);
    EXPECT_EQ(Trail::Get(), "split");
}

// Random names and patterns over a small alphabet: the fast matcher agrees
// with exhaustive backtracking everywhere, and with fnmatch(3) except where a
// used-up name meets two or more remaining stars.
TEST(MatchStrings, AgreesWithExhaustiveBacktrackingAndFnmatch)
{
    std::mt19937 random(20261215);
    const std::string alphabet = "ab.*?";
    auto make = [&](std::size_t maxLength, bool wild) {
        std::string s(random() % (maxLength + 1), ' ');
        for (char &c : s)
            c = alphabet[random() % (wild ? alphabet.size() : 3)];
        return s;
    };
    int fnmatchDifferences = 0;
    for (int i = 0; i < 60000; ++i) {
        const std::string name = make(7, false), pattern = make(7, true);
        const bool fast = MatchStrings(name, pattern);
        ASSERT_EQ(fast, ReferenceMatch(name, 0, pattern, 0)) << "'" << name << "' with '" << pattern << "'";
        const bool posix = fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
        if (fast != posix) {
            // The only permitted difference: fnmatch lets any run of
            // trailing stars match nothing.
            ++fnmatchDifferences;
            ASSERT_TRUE(posix && !fast) << "'" << name << "' with '" << pattern << "'";
            const bool endsInStars = pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, "**") == 0;
            ASSERT_TRUE(endsInStars) << "'" << name << "' with '" << pattern << "'";
        }
    }
    EXPECT_GT(fnmatchDifferences, 0); // the generator does reach the quirk
}

// Exhaustive backtracking would take about C(250, 10) steps here; the test
// finishing at all is the check.
TEST(MatchStrings, ManyStarsStayPolynomial)
{
    const std::string name(250, 'a');
    EXPECT_FALSE(MatchStrings(name, "*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(MatchStrings(name + "b", "*a*a*a*a*a*a*a*a*a*a*b"));
    // Names and patterns far beyond 255 characters match on their full text.
    const std::string longName = std::string(5000, 'x') + ".txt";
    EXPECT_TRUE(MatchStrings(longName, std::string(3000, '?') + "*.txt"));
    EXPECT_FALSE(MatchStrings(longName, std::string(6000, '?') + "*"));
}

} // namespace
