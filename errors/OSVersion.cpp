/*
 * Makes the operating-system text of the error report: uname's release string is parsed into three
 * numbers, the platform id and numbers choose a name, and both are formatted into one line.
 * QueryOSVersion sets PlatformIdOther, so a running system is named "Unknown OS"; the Windows
 * names apply to records filled in otherwise. A release of "6.1.0-18-amd64" ends as "Unknown OS
 * Version 6.1 (Build 0)".
 */
#include "OSVersion.h"

#include "RoutineTrail.h"

#include <charconv>
#include <cstdio>
#include <sys/utsname.h>

std::string OSVersionName(const OSVersionInfo &version)
{
    switch (version.PlatformId) {
    case PlatformIdWindows9x:
        switch (version.MinorVersion) {
        case 0:
            return "Windows 95";
        case 10:
            // Compared on the whole field, as the record holds it.
            return version.BuildNumber < 2183 ? "Windows 98" : "Windows 98 SE";
        case 90:
            return "Windows Millennium Edition";
        default:
            return {};
        }
    case PlatformIdWindowsNT:
        switch (version.MajorVersion) {
        // The minor number is not looked at for 3 and 4, so 3.1 is named like 3.51.
        case 3:
            return "Windows NT 3.51";
        case 4:
            return "Windows NT 4.0";
        case 5:
            switch (version.MinorVersion) {
            case 0:
                return "Windows 2000";
            case 1:
                return "Windows XP";
            // Takes each minor number from 2 up.
            default:
                return "Windows Server 2003";
            }
        default:
            return {};
        }
    default:
        return "Unknown OS";
    }
}

std::string FormatOSVersion(const OSVersionInfo &version)
{
    const std::string name = OSVersionName(version);
    // The fields are unsigned but have always been printed as signed.
    const auto major = static_cast<std::int32_t>(version.MajorVersion);
    const auto minor = static_cast<std::int32_t>(version.MinorVersion);
    const auto build = static_cast<std::int32_t>(version.BuildNumber);
    const char *format = "%s Version %d.%d (Build %d)";
    // This first call only measures; the length it returns leaves out the closing null.
    const int length = std::snprintf(nullptr, 0, format, name.c_str(), major, minor, build);
    std::string text(static_cast<std::size_t>(length), '\0');
    // The extra byte is the string's own terminator, which snprintf overwrites with another null.
    // Without it the closing ")" would be cut off.
    std::snprintf(text.data(), text.size() + 1, format, name.c_str(), major, minor, build);
    return text;
}

OSVersionInfo OSVersionFromKernelRelease(std::string_view release)
{
    std::uint32_t numbers[3] = {0, 0, 0};
    const char *p = release.data();
    const char *end = p + release.size();
    for (std::uint32_t &number : numbers) {
        // With no digits, or a number too big for 32 bits, from_chars leaves the field at 0 and
        // parsing stops. "6.8-rc1" gives 6, 8, 0, because the "-" ends the loop after the second
        // number.
        const auto [next, error] = std::from_chars(p, end, number);
        if (error != std::errc())
            break;
        p = next;
        if (p == end || *p != '.')
            break;
        ++p;
    }
    OSVersionInfo version;
    version.MajorVersion = numbers[0];
    version.MinorVersion = numbers[1];
    version.BuildNumber = numbers[2];
    version.PlatformId = PlatformIdOther;
    return version;
}

OSVersionInfo QueryOSVersion()
{
    utsname names{};
    // A failed query leaves the release empty, which reads as version 0.0.0.
    if (uname(&names) != 0)
        names.release[0] = '\0';
    return OSVersionFromKernelRelease(names.release);
}

std::string GetOSVersion()
{
    Trail::Set("GetOSVersion");
    return FormatOSVersion(QueryOSVersion());
}
