#include "WalkThreads.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

std::string ReadLine(const std::string &file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string Resolved(const std::string &path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

} // namespace

unsigned WalkThreadsForCores(unsigned cores)
{
    // Measured on two cores: warm, two threads do the work and more cost
    // little; cold, eight keep the disk busier than two or four. Past that
    // the walk is bound by the processors, and a few threads a core keep
    // each one fed while others wait for the disk.
    return std::clamp(cores * 4, 8u, 32u);
}

bool OnRotationalDisk(dev_t device)
{
    if (major(device) == 0)
        return false; // no block device: a network, memory or overlay file system
    const std::string sysfs =
        Resolved("/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    if (sysfs.empty())
        return false;
    // A partition's queue is its disk's, one folder up.
    std::string disk = sysfs;
    if (ReadLine(disk + "/queue/rotational").empty())
        disk = disk.substr(0, disk.rfind('/'));
    if (ReadLine(disk + "/queue/rotational") != "1")
        return false;
    const std::string driver = Resolved(disk + "/device/driver");
    return driver.substr(driver.rfind('/') + 1) != "virtio_blk";
}

unsigned DefaultWalkThreads(const std::string &folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0 && OnRotationalDisk(st.st_dev))
        return 1;
    return WalkThreadsForCores(std::max(1u, std::thread::hardware_concurrency()));
}

unsigned WorkersInFlight(unsigned allowed, unsigned fewest, unsigned most, double processorShare)
{
    fewest = std::min(fewest, most);
    allowed = std::clamp(allowed, fewest, most);
    // Measured on two cores cold: two workers keep the processors busy 55
    // to 80 % of the time, four about 90 %; warm, two keep them 95 % busy.
    if (processorShare < 0.85)
        return std::min(most, allowed * 2);
    if (processorShare > 0.95)
        return std::max(fewest, allowed / 2);
    return allowed;
}

TWorkerPacing EventLoopPacing()
{
    TWorkerPacing pacing;
    pacing.BusyWorkers = std::max(1u, std::thread::hardware_concurrency());
    return pacing;
}
