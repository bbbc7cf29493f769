#include "SubfolderListing.h"

#include "FolderOrder.h"

#include <QFile>
#include <algorithm>
#include <filesystem>

TFolderEntries ListSubfolders(const std::string &path)
{
    namespace fs = std::filesystem;
    TFolderEntries entries;
    std::error_code error;
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code statError;
        if (!it->is_directory(statError))
            continue;
        std::string name = it->path().filename().native();
        QString caption = QFile::decodeName(QByteArray::fromStdString(name));
        entries.push_back({std::move(name), std::move(caption)});
    }
    std::sort(entries.begin(), entries.end(), TFolderOrder());
    return entries;
}
