/*
 * Checks the operating system line of error reports: the wording by table, the numbers read from a
 * kernel release string, and the running system against uname. A release string is parsed into an
 * OSVersionInfo, which FormatOSVersion turns into text. GetOSVersion also writes its own name to
 * the global routine trail, so the case that calls it clears the trail at its end.
 */
#include "OSVersion.h"
#include "RoutineTrail.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace {

struct OSCase {
    std::uint32_t platform, major, minor, build;
    const char *text;
};

TEST(OSVersion, NameAndTextByTable)
{
    // A version that platform 1 or 2 has no name for leaves the name empty, so the text starts
    // with a blank; any other platform listed gives "Unknown OS". Builds 2182 and 2183 pin the
    // border at which 4.10 becomes "SE".
    const OSCase cases[] = {
        {1, 4, 0, 950, "Windows 95 Version 4.0 (Build 950)"},
        {1, 4, 10, 2182, "Windows 98 Version 4.10 (Build 2182)"},
        {1, 4, 10, 2183, "Windows 98 SE Version 4.10 (Build 2183)"},
        {1, 4, 10, 2222, "Windows 98 SE Version 4.10 (Build 2222)"},
        // The whole field counts: low 16 bits of 100, yet 2183 or more.
        {1, 4, 10, 0x040A0064, "Windows 98 SE Version 4.10 (Build 67764324)"},
        {1, 4, 90, 3000, "Windows Millennium Edition Version 4.90 (Build 3000)"},
        {1, 4, 20, 5, " Version 4.20 (Build 5)"},
        {2, 3, 51, 1057, "Windows NT 3.51 Version 3.51 (Build 1057)"},
        {2, 4, 0, 1381, "Windows NT 4.0 Version 4.0 (Build 1381)"},
        {2, 5, 0, 2195, "Windows 2000 Version 5.0 (Build 2195)"},
        {2, 5, 1, 2600, "Windows XP Version 5.1 (Build 2600)"},
        {2, 5, 2, 3790, "Windows Server 2003 Version 5.2 (Build 3790)"},
        {2, 6, 1, 7601, " Version 6.1 (Build 7601)"},
        {2, 10, 0, 19045, " Version 10.0 (Build 19045)"},
        {0, 6, 1, 0, "Unknown OS Version 6.1 (Build 0)"},
        {3, 5, 1, 2600, "Unknown OS Version 5.1 (Build 2600)"},
        // The numbers print as signed 32-bit integers.
        {0, 0xFFFFFFFF, 0x80000000, 0xFFFFFFFE,
         "Unknown OS Version -1.-2147483648 (Build -2)"},
    };
    for (const OSCase &c : cases) {
        OSVersionInfo version;
        version.PlatformId = c.platform;
        version.MajorVersion = c.major;
        version.MinorVersion = c.minor;
        version.BuildNumber = c.build;
        EXPECT_EQ(FormatOSVersion(version), c.text)
            << "platform " << c.platform << ", " << c.major << "." << c.minor << ", build " << c.build;
    }
}

TEST(OSVersion, KernelReleaseGivesMajorMinorAndBuild)
{
    struct ReleaseCase {
        const char *release;
        std::uint32_t major, minor, build;
    };
    const ReleaseCase cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.90.1-microsoft-standard-WSL2", 5, 15, 90},
        {"6.18.44-fc-v1782", 6, 18, 44},
        {"6.8-rc3", 6, 8, 0},
        {"4", 4, 0, 0},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
    };
    for (const ReleaseCase &c : cases) {
        const OSVersionInfo version = OSVersionFromKernelRelease(c.release);
        EXPECT_EQ(version.MajorVersion, c.major) << c.release;
        EXPECT_EQ(version.MinorVersion, c.minor) << c.release;
        EXPECT_EQ(version.BuildNumber, c.build) << c.release;
        // A kernel's numbers must not pick a Windows name, as 5.1 would on platform 2.
        EXPECT_EQ(OSVersionName(version), "Unknown OS") << c.release;
    }
}

TEST(OSVersion, RunningSystemIsUnknownOSWithKernelNumbersAndWritesTrail)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    // Another routine's name goes in first, so the check below shows that GetOSVersion replaced
    // it.
    Trail::Set("RefreshForFolder");
    EXPECT_EQ(GetOSVersion(), FormatOSVersion(OSVersionFromKernelRelease(names.release)));
    EXPECT_EQ(GetOSVersion().rfind("Unknown OS Version ", 0), 0u);
    EXPECT_EQ(Trail::Get(), "GetOSVersion");
    Trail::Clear();
}

} // namespace
