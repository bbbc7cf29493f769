#include "Wildcard.h"

#include "RoutineTrail.h"
#include "Utf8.h"

#include <cstring>

void split(std::string_view s, std::string_view sep, std::vector<std::string> &list)
{
    // Iterative, with the trail written once per piece as a recursive cut would.
    for (;;) {
        Trail::Set("split");
        const std::size_t at = (s.empty() || sep.empty()) ? std::string_view::npos : s.find(sep);
        if (at == std::string_view::npos) {
            list.emplace_back(s);
            return;
        }
        list.emplace_back(s.substr(0, at));
        s.remove_prefix(at + sep.size());
    }
}

std::string_view TrimPiece(std::string_view piece) noexcept
{
    while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= 32)
        piece.remove_prefix(1);
    while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= 32)
        piece.remove_suffix(1);
    return piece;
}

bool FileMatchesFilter(std::string_view name, std::string_view filter) noexcept
{
    Trail::Set("FileMatchesFilter");
    Trail::Set("split");
    for (;;) {
        const std::size_t at = filter.find(';');
        if (MatchStrings(name, TrimPiece(filter.substr(0, at))))
            return true;
        if (at == std::string_view::npos)
            return false;
        filter.remove_prefix(at + 1);
    }
}

bool MatchStrings(std::string_view name, std::string_view pattern) noexcept
{
    Trail::Set("MatchStrings");
    return MatchFrom(name, 0, pattern, 0);
}

namespace {

bool RestIsOneStar(std::string_view pattern, std::size_t p) noexcept
{
    return p + 1 == pattern.size() && pattern[p] == '*';
}

} // namespace

// Greedy matching with one backtrack point (the last star seen), which gives
// the results of exhaustive backtracking in linear-times-stars time: a later
// star can absorb anything an earlier one could. Positions advance by whole
// characters of the name, so "?" takes one UTF-8 character.
bool MatchFrom(std::string_view name, std::size_t t, std::string_view pattern, std::size_t p) noexcept
{
    const std::size_t n = name.size(), m = pattern.size();
    std::size_t starP = std::string_view::npos, starT = 0;
    for (;;) {
        if (RestIsOneStar(pattern, p))
            return true;
        if (t >= n) {
            if (p >= m)
                return true;
            // The name is used up: what remains can no longer match, and
            // a later star cannot help (see above); an earlier star taking
            // more would end inside the same star-free run.
            return false;
        }
        bool advanced = false;
        if (p < m) {
            const char q = pattern[p];
            if (q == '*') {
                starP = p;
                starT = t;
                ++p;
                continue;
            }
            const std::size_t cl = Utf8::CharLength(name, t);
            if (q == '?') {
                t += cl;
                ++p;
                advanced = true;
            } else {
                const std::size_t pl = Utf8::CharLength(pattern, p);
                if (pl == cl && std::memcmp(name.data() + t, pattern.data() + p, cl) == 0) {
                    t += cl;
                    p += pl;
                    advanced = true;
                }
            }
        }
        if (advanced)
            continue;
        if (starP == std::string_view::npos)
            return false;
        // The last star takes one more character and matching resumes behind it.
        starT += Utf8::CharLength(name, starT);
        t = starT;
        p = starP + 1;
    }
}
