#pragma once
#include <string>

class QMimeData;

// Whether a file looks like a saved scan at a glance: a regular file whose
// text starts with "[", or which is gzip-compressed. Only reading it tells
// for sure.
bool LooksLikeScanFile(const std::string &path);

// The first dropped file that looks like a saved scan, made absolute; empty
// for none.
std::string DroppedScanFile(const QMimeData *data);
