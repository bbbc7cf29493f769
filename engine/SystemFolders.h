#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// The folders the system itself lives in, which no trash or delete of a
// folder view should ever take, even when the program runs as root.
//
// The top-level folders of the Filesystem Hierarchy Standard (/bin /boot
// /dev /etc /home /lib /lib32 /lib64 /libx32 /media /mnt /opt /proc /root
// /run /sbin /srv /sys /tmp /usr /var), with /efi and /snap that systemd
// and snapd add; the folders the standard names inside /usr, /usr/local and
// /var (/usr/lib, /usr/local/bin, /var/lib, /var/log ...). A folder inside
// them, /usr/share/doc or /var/tmp/x, is the user's to judge.
std::vector<std::string> StandardSystemFolders();

// The folders whose files the system's packages own, at every depth: /usr
// (but /usr/local), /bin, /sbin, the /lib folders, /boot, /efi, /etc, /opt,
// /snap and /var/lib. An action on many files at once (the copies a
// duplicate search found) leaves the files in them alone: a package's file
// gone or turned into a link to another package's breaks the package.
std::vector<std::string> StandardPackageFolders();

// The home folders of the users of the password database other than `self`:
// every home but "/" and those that do not exist (/nonexistent).
std::vector<std::string> OtherUsersHomes(uid_t self);
