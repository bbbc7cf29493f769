/*
 * Wraps gethostname, keeping the buffer's last zero byte as terminator.
 */
#include "HostName.h"

#include <climits>
#include <unistd.h>

std::string ThisHostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}
