/*
 * Reads the tokens of a JSON scan for a class derived from TLexer, straight from TInput's buffer
 * and refilling it as needed, so a token may span two reads. Strings and numbers do not skip
 * blanks before them, while Expect, ObjectKey's end and SkipValue do. Each method leaves the input
 * just after what it took, or at the next character that is not blank. Faults throw TScanError
 * with an offset, and running out of input inside a token is mostly reported as a truncated scan.
 */
#include "ScanJsonLexer.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace ScanJson {

namespace {

// Surrogates are not refused, which is how a lone one gets its three bytes: 0xD800 becomes ED A0
// 80. An ordinary case is 0x20AC, which becomes E2 82 AC.
void AppendUtf8(std::string &out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

void TLexer::SkipSpace()
{
    for (;;) {
        // Refill overwrites the buffer, so it is called only once everything in it has been used.
        // Pointers from Data() do not outlive it.
        if (!in_.Ready() && !in_.Refill())
            return;
        const char *p = in_.Data();
        const std::size_t n = in_.Ready();
        std::size_t i = 0;
        while (i < n && (p[i] == ' ' || p[i] == '\n' || p[i] == '\r' || p[i] == '\t'))
            ++i;
        in_.Skip(i);
        if (i < n)
            return;
    }
}

void TLexer::Expect(char c, const char *what)
{
    SkipSpace();
    // Only peeked at, so that on a mismatch the offset reported is that of the wrong character.
    const int got = in_.Peek();
    if (got < 0)
        Truncated();
    if (got != c)
        Fail(what);
    in_.Get();
}

// A whole number without sign, fraction or exponent, at most max.
std::uint64_t TLexer::Unsigned(std::uint64_t max, const char *what)
{
    const std::uint64_t at = in_.Offset();
    int c = in_.Peek();
    if (c == '-')
        Fail(std::string(what) + " is negative", at);
    if (c < '0' || c > '9') {
        if (c < 0)
            Truncated();
        Fail(std::string("expected a number for ") + what, at);
    }
    std::uint64_t value = 0;
    bool over = false;
    while ((c = in_.Peek()) >= '0' && c <= '9') {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before it can happen. With max 255 and value 25, digit 5 passes since
        // (255 - 5) / 10 is 25, while digit 6 gives 24 and is over.
        if (value > (max - digit) / 10)
            over = true;
        else
            value = value * 10 + digit;
        // Digits are consumed even once over is set, so that the character after the number can be
        // seen and a fraction or exponent is reported ahead of the range.
        in_.Get();
    }
    if (c == '.' || c == 'e' || c == 'E')
        Fail(std::string(what) + " is not a whole number", at);
    if (over)
        Fail(std::string(what) + " is out of range", at);
    return value;
}

bool TLexer::Boolean(const char *what)
{
    const std::uint64_t at = in_.Offset();
    // Whatever does not start with 't' is compared with "false", so a word such as null fails on
    // its first letter, at the offset where it starts.
    const char *word = in_.Peek() == 't' ? "true" : "false";
    for (const char *w = word; *w; ++w) {
        const int c = in_.Get();
        if (c < 0)
            Truncated();
        if (c != *w)
            Fail(std::string("expected true or false for ") + what, at);
    }
    return word[0] == 't';
}

// A JSON string's bytes: escapes decoded (UTF-16 pairs joined, a lone
// surrogate kept in the same three-byte form), other bytes as they are.
// One longer than limit bytes is refused, naming what it is, at the
// offset where it starts; with kDiscard it is read and thrown away.
void TLexer::String(std::string &out, std::size_t limit, const char *what)
{
    out.clear();
    const std::uint64_t start = in_.Offset();
    if (in_.Peek() != '"') {
        if (in_.Peek() < 0)
            Truncated();
        Fail("expected a string");
    }
    in_.Get();
    for (;;) {
        // Escapes add their bytes without looking at the limit, so the size is checked here on
        // each turn. This also keeps the subtraction below from wrapping. When discarding, the
        // clear stops decoded escapes from piling up.
        if (limit == kDiscard)
            out.clear();
        else if (out.size() > limit)
            Fail(std::string(what) + " longer than " + std::to_string(limit) + " bytes", start);
        if (!in_.Ready() && !in_.Refill())
            Truncated();
        const char *p = in_.Data();
        const std::size_t n = in_.Ready();
        std::size_t i = 0;
        while (i < n && p[i] != '"' && p[i] != '\\')
            ++i;
        // Takes at most one byte beyond the limit, enough to trip the check below without copying
        // a huge run. With limit 4 and 3 bytes held, a run of 10 adds 2.
        out.append(p, limit == kDiscard ? 0 : std::min(i, limit + 1 - out.size()));
        if (limit != kDiscard && out.size() > limit)
            Fail(std::string(what) + " longer than " + std::to_string(limit) + " bytes", start);
        in_.Skip(i);
        if (i == n)
            continue;
        if (p[i] == '"') {
            in_.Skip(1);
            return;
        }
        // The offset of the backslash, used for faults anywhere in the escape, the second half of
        // a pair included.
        const std::uint64_t at = in_.Offset();
        in_.Skip(1);
        const int e = in_.Get();
        if (e != 'u') {
            SimpleEscape(e, out, at);
            continue;
        }
        std::uint32_t cp = Hex4(at);
        if (cp >= 0xD800 && cp < 0xDC00 && in_.Peek() == '\\') {
            in_.Get();
            const int e2 = in_.Get();
            if (e2 != 'u') {
                // Not a pair: the backslash starts an escape of its own.
                AppendUtf8(out, cp);
                SimpleEscape(e2, out, at);
                continue;
            }
            const std::uint32_t low = Hex4(at);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries 10 bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200,
                // which is 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
                AppendUtf8(out, cp);
                cp = low;
            }
        }
        AppendUtf8(out, cp);
    }
}

void TLexer::SimpleEscape(int e, std::string &out, std::uint64_t at)
{
    switch (e) {
    case '"': out.push_back('"'); break;
    case '\\': out.push_back('\\'); break;
    case '/': out.push_back('/'); break;
    case 'b': out.push_back('\b'); break;
    case 'f': out.push_back('\f'); break;
    case 'n': out.push_back('\n'); break;
    case 'r': out.push_back('\r'); break;
    case 't': out.push_back('\t'); break;
    // Truncated does not return, so this case cannot run into the next one.
    case -1: Truncated();
    default: Fail("unknown escape in a string", at);
    }
}

std::uint32_t TLexer::Hex4(std::uint64_t at)
{
    // Exactly four digits, of either case, shifted in from the left: "00e9" goes through 0, 0, 0xE
    // and 0xE9.
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        const int c = in_.Get();
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c < 0)
            Truncated();
        else
            Fail("bad \\u escape in a string", at);
    }
    return v;
}

// Any JSON value, nested as deep as it is, without recursion.
void TLexer::SkipValue()
{
    // The closer each open object or array still needs, innermost last. It takes the place of the
    // call stack, so deep nesting costs heap memory, one byte a level. In {"a":[1,2]} it grows to
    // '}' and ']' before the 1, then loses them in turn.
    std::vector<char> closers;
    for (;;) {
        SkipSpace();
        const std::uint64_t at = in_.Offset();
        const int c = in_.Peek();
        if (c < 0)
            Truncated();
        if (c == '"') {
            String(scratch_, kDiscard);
        } else if (c == '{' || c == '[') {
            in_.Get();
            closers.push_back(c == '{' ? '}' : ']');
            SkipSpace();
            // An empty container is already a whole value, so it goes on to the separator below;
            // otherwise its first value is read next.
            if (in_.Peek() == closers.back()) {
                in_.Get();
                closers.pop_back();
            } else if (c == '{') {
                ObjectKey();
                continue;
            } else {
                continue;
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            in_.Get();
            SkipFraction();
        } else if (c == 't' || c == 'f' || c == 'n') {
            const char *word = c == 't' ? "true" : c == 'f' ? "false" : "null";
            for (const char *w = word; *w; ++w)
                if (in_.Get() != *w)
                    Fail("not JSON: unknown word", at);
        } else {
            Fail("not JSON: unexpected character", at);
        }
        // After a value: a separator, a closer, or the end.
        for (;;) {
            // Checked before any blank is skipped, so the input is left right after the value,
            // with the separator that follows it for the caller.
            if (closers.empty())
                return;
            SkipSpace();
            const std::uint64_t sep = in_.Offset();
            const int s = in_.Get();
            if (s < 0)
                Truncated();
            if (s == closers.back()) {
                closers.pop_back();
                continue;
            }
            if (s != ',')
                Fail(std::string("expected ',' or '") + closers.back() + "'", sep);
            // In an object the next value comes after a key. After a comma one more item is
            // required, so a closer straight after it is refused.
            if (closers.back() == '}') {
                SkipSpace();
                ObjectKey();
            }
            break;
        }
    }
}

// A key and its colon.
void TLexer::ObjectKey()
{
    // String does not skip blanks, so the input must already stand at the quote. The key replaces
    // the one in key_, and SkipValue comes here too, so a caller must be done with key_ before it
    // skips an object.
    String(key_, kMaxText, "a key");
    Expect(':', "expected ':' after a key");
    SkipSpace();
}

// The rest of a number: digits, fraction and exponent.
void TLexer::SkipFraction()
{
    int c;
    // Goes by character alone: after SkipValue has taken the sign of -1.5e+3, the rest goes in one
    // run. The first other character is left for the caller.
    while ((c = in_.Peek()) == '.' || (c >= '0' && c <= '9') || c == 'e' || c == 'E' || c == '+' || c == '-')
        in_.Get();
}

} // namespace ScanJson
