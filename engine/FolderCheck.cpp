/*
 * Turns a time-limited FolderExists into three outcomes; the path is captured by copy because the
 * asking thread may outlive this call.
 */
#include "FolderCheck.h"

#include "AnswerWithin.h"
#include "FolderListing.h"

TFolderCheck CheckFolder(const std::string &path, std::chrono::milliseconds limit, const TThreadFactory &factory)
{
    const std::optional<bool> exists = AnswerWithin<bool>(limit, [path] { return FolderExists(path); }, factory);
    if (!exists)
        return TFolderCheck::NotResponding;
    return *exists ? TFolderCheck::Folder : TFolderCheck::Missing;
}
