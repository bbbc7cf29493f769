#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The numbers the operating-system text of the error report is made from.
// The report keeps the layout and naming rules of the Windows version record
// it was first written for, so reports from every platform read alike.
struct OSVersionInfo {
    std::uint32_t MajorVersion = 0;
    std::uint32_t MinorVersion = 0;
    std::uint32_t BuildNumber = 0;
    std::uint32_t PlatformId = 0;
};

// Platform ids that name a Windows family; any other id is "Unknown OS".
inline constexpr std::uint32_t PlatformIdWindows9x = 1;
inline constexpr std::uint32_t PlatformIdWindowsNT = 2;
// What this program reports for Linux: not a Windows family.
inline constexpr std::uint32_t PlatformIdOther = 0;

// The system's name by platform id and version; the first matching rule
// wins, and an unknown Windows version gives an empty name.
std::string OSVersionName(const OSVersionInfo &version);

// "<name> Version <major>.<minor> (Build <build>)", the numbers printed as
// signed 32-bit integers.
std::string FormatOSVersion(const OSVersionInfo &version);

// Major, minor and build from a kernel release such as "6.1.0-18-amd64":
// its first three numbers; a missing number is 0.
OSVersionInfo OSVersionFromKernelRelease(std::string_view release);

// The running kernel's version (uname), with PlatformIdOther.
OSVersionInfo QueryOSVersion();

// The operating-system text of the running system. Writes the routine trail.
std::string GetOSVersion();
