#include "CaseFold.h"

#include <algorithm>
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

} // namespace FilterSet
