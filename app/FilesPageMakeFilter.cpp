// Make Filter on the Types page: a filter for one type, named by the user.
#include "FilesPage.h"

#include "FilesPageTable.h"
#include "CaseFold.h"
#include "FilterLines.h"
#include "RoutineTrail.h"
#include "WindowPort.h"

#include <QInputDialog>
#include <QLabel>
#include <QStandardItemModel>

#include <algorithm>

using namespace FilesPageTable;

namespace {

// Whether "*.ext" selects exactly the names with this extension: the filter
// string has no way to quote ";", "*" or "?", and trims blanks and control
// characters at a pattern's end.
bool FitsAPattern(const std::string &spelling)
{
    if (spelling.empty())
        return false;
    for (const char c : spelling) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F || c == ';' || c == '*' || c == '?')
            return false;
    }
    return true;
}


// A line of the filter file holds "name=patterns": the name can hold
// neither a line break nor "=".
std::string FilterName(const QString &asked)
{
    std::string name = asked.simplified().toStdString();
    std::replace(name.begin(), name.end(), '=', '-');
    return name;
}

} // namespace

std::optional<QString> TFilesPage::AskFilterNameInDialog(const QString &offered)
{
    bool ok = false;
    const QString name = QInputDialog::getText(&w_.Window(), tr("Make Filter"), tr("Name of the new filter:"),
                                               QLineEdit::Normal, offered, &ok);
    if (!ok)
        return std::nullopt;
    return name;
}

void TFilesPage::MakeFilter(int typeRow)
{
    Trail::Set("MakeFilterClick");
    // Its run could not start now, and the filter would stand chosen over
    // bars counted with another.
    if (!w_.Allows(TRunCommand::MakeFilter) || typeRow < 0 || typeRow >= TypeRows->rowCount())
        return;
    const TFileType &type = files_.Types[static_cast<std::size_t>(TypeRows->item(typeRow, TypeName)->data(kIndexRole).toInt())];
    const bool fits = !type.Spellings.empty() &&
                      std::all_of(type.Spellings.begin(), type.Spellings.end(), FitsAPattern);
    if (type.Extension.empty() || !fits) {
        lblTypes->setText(type.Extension.empty()
                              ? tr("Names without an extension cannot be chosen by a filter pattern.")
                              : tr("This extension holds characters that a filter pattern cannot name."));
        return;
    }
    std::string pattern;
    for (const std::string &spelling : type.Spellings)
        pattern += (pattern.empty() ? "*." : ";*.") + spelling;
    std::string offered = type.Extension;
    for (char &c : offered) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c == '=')
            c = '-';
    }
    // Asked first: a stray click adds nothing, and the name is the user's.
    const std::optional<QString> asked =
        AskFilterName ? AskFilterName(QString::fromStdString(offered)) : AskFilterNameInDialog(QString::fromStdString(offered));
    if (!asked)
        return;
    const std::string base = FilterName(*asked);
    if (base.empty())
        return;
    // A filter of that name that selects the same files is chosen as it
    // is; one that selects others keeps its name, and the new one gets a
    // number.
    int position = 0;
    for (int n = 1; position == 0; ++n) {
        const std::string name = n == 1 ? base : base + " (" + std::to_string(n) + ")";
        const auto found = std::find_if(w_.FilterList().begin(), w_.FilterList().end(), [&](const std::string &line) {
            return line.find('=') != std::string::npos && FilterSet::NamesEqual(FilterSet::NameOf(line), name);
        });
        if (found == w_.FilterList().end()) {
            w_.FilterList().push_back(name + "=" + pattern);
            position = static_cast<int>(w_.FilterList().size());
        } else if (FilterSet::ValueForName(w_.FilterList(), name) == pattern) {
            position = static_cast<int>(found - w_.FilterList().begin()) + 1;
        }
    }
    w_.ChooseFilter(position);
}
