#pragma once
// Texts the folder actions share.
#include "DisplayText.h"
#include "NumberTexts.h"
#include "PathHold.h"

#include <QString>

#include <cstdint>
#include <string>

namespace FolderActionTexts {

// A path's last name, for the short texts of the note.
inline std::string LastName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

// Whether the path is the folder or lies below it.
inline bool IsInside(const std::string &path, const std::string &folder)
{
    return HoldsPath(folder, path);
}

inline QString Quoted(const std::string &path)
{
    return QStringLiteral("\u201C") + DisplayText(path) + QStringLiteral("\u201D");
}

// How often the window looks at a count or removal under way.
constexpr int kDeletePollMs = 50;

} // namespace FolderActionTexts
