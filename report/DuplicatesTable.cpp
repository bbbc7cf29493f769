/*
 * Turns the groups of a duplicate search into one string, in the order given: a record per copy
 * for the two machine forms, else a headed block per group and a closing total.
 */
#include "DuplicatesTable.h"

#include "NameText.h"
#include "PathHold.h"
#include "SizeText.h"

namespace {

std::string CopySizeText(Size bytes)
{
    return ChooseBestSizeScale(static_cast<long double>(bytes));
}


} // namespace

std::string DuplicatesTable(const std::string &folder, const TDuplicateResult &result, TTableForm form,
                            const std::function<std::string(const std::string &)> &shown)
{
    std::string out;
    if (form != TTableForm::Text) {
        const bool null = form == TTableForm::Null;
        std::size_t number = 0;
        for (const TDuplicateGroup &group : result.Groups) {
            // Built once per group, so its copies share the number: two groups of two copies give
            // 1, 1, 2, 2.
            const std::string fields = std::to_string(++number) + "\t" + std::to_string(group.Bytes) + "\t";
            for (const TContentFile &copy : group.Copies) {
                const std::string path = JoinPath(folder, copy.Path);
                // In the Null form the string holds NULs, so the caller must write it by its size,
                // not as a C string.
                out += fields + (shown ? shown(path) : null ? path : TsvPath(path)) + (null ? '\0' : '\n');
            }
        }
        return out;
    }
    for (const TDuplicateGroup &group : result.Groups) {
        out += CopySizeText(group.Bytes) + " \u00d7 " + std::to_string(group.Copies.size()) + " copies, " +
               CopySizeText(group.Reclaimable()) + " reclaimable\n";
        for (const TContentFile &copy : group.Copies)
            out += "  " + shown(copy.Path) + "\n";
    }
    out += "Reclaimable: " + CopySizeText(result.Reclaimable()) + "\n";
    return out;
}
