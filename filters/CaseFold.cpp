#include "CaseFold.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <optional>
#include <string>

namespace FilterSet {
namespace {

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A locale object of our own, so that the result does not depend on the
// global locale the hosting program happens to set (or not set).
locale_t Utf8Locale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

// Switches the calling thread to a locale for the lifetime of the object.
class ThreadLocale {
public:
    explicit ThreadLocale(locale_t locale) : previous_(uselocale(locale)) {}
    ~ThreadLocale() { uselocale(previous_); }
    ThreadLocale(const ThreadLocale &) = delete;
    ThreadLocale &operator=(const ThreadLocale &) = delete;

private:
    locale_t previous_;
};

// The lower-case code points of a valid UTF-8 text; nothing when the text is
// not valid UTF-8 (the decoder rejects overlong forms and surrogates).
// Runs under the thread's current locale, which the caller sets to UTF-8.
std::optional<std::wstring> FoldUtf8(std::string_view s)
{
    std::wstring folded;
    folded.reserve(s.size());
    std::mbstate_t state{};
    while (!s.empty()) {
        wchar_t wc = 0;
        std::size_t used = std::mbrtowc(&wc, s.data(), s.size(), &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2))
            return std::nullopt;
        if (used == 0) // an embedded NUL character
            used = 1;
        folded.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc))));
        s.remove_prefix(used);
    }
    return folded;
}

bool AsciiEqual(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace

bool NamesEqual(std::string_view a, std::string_view b)
{
    if (IsAscii(a) && IsAscii(b))
        return AsciiEqual(a, b);

    const locale_t locale = Utf8Locale();
    if (locale == locale_t{})
        return AsciiEqual(a, b);

    const ThreadLocale scope(locale);
    const std::optional<std::wstring> fa = FoldUtf8(a);
    const std::optional<std::wstring> fb = FoldUtf8(b);
    if (fa && fb)
        return *fa == *fb;
    if (!fa && !fb)
        return AsciiEqual(a, b);
    return false;
}

std::string NameKey(std::string_view name)
{
    // Valid UTF-8 (ASCII included) keys by its folded characters, written as
    // UTF-8 again after a "u"; anything else by its ASCII-folded bytes after
    // a "b", so that the two kinds never meet, as in NamesEqual.
    std::string key;
    key.reserve(name.size() + 1);
    const locale_t locale = Utf8Locale();
    if (IsAscii(name) || locale == locale_t{}) {
        key += 'u';
        for (const char c : name)
            key += AsciiLower(c);
        return key;
    }
    const ThreadLocale scope(locale);
    const std::optional<std::wstring> folded = FoldUtf8(name);
    if (!folded) {
        key += 'b';
        for (const char c : name)
            key += AsciiLower(c);
        return key;
    }
    key += 'u';
    for (const wchar_t wc : *folded) {
        const auto cp = static_cast<std::uint32_t>(wc);
        if (cp < 0x80) {
            key += static_cast<char>(cp);
        } else if (cp < 0x800) {
            key += static_cast<char>(0xC0 | (cp >> 6));
            key += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            key += static_cast<char>(0xE0 | (cp >> 12));
            key += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            key += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            key += static_cast<char>(0xF0 | (cp >> 18));
            key += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            key += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            key += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return key;
}

} // namespace FilterSet
