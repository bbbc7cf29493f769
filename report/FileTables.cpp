/*
 * Lays out the largest files and the file types as text, keeping the order of the vectors given.
 * The machine forms go through one record builder, which puts the name last; the text form passes
 * over the rows twice, first to find the column widths, then to pad each row to them. Empty input
 * gives an empty string.
 */
#include "FileTables.h"

#include "NameText.h"
#include "PathHold.h"
#include "SizeText.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Pads by terminal columns, not bytes; the comparison also keeps the unsigned subtraction from
// wrapping when the text is already wider than the column.
std::string PadLeft(const std::string &text, std::size_t width)
{
    const std::size_t columns = Columns(text);
    return columns < width ? std::string(width - columns, ' ') + text : text;
}

std::string LocalDate(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[32];
    // Either call can fail, for example localtime_r on a year too large for std::tm, and text
    // would then hold nothing usable.
    if (!localtime_r(&time, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return "?";
    return text;
}

std::string SizeText(Size bytes)
{
    return ChooseBestSizeScale(static_cast<long double>(bytes));
}

// A record of fields for --tsv or --null; the last field is a name or path.
std::string Record(const std::string &fields, const std::string &name, TTableForm form,
                   const std::function<std::string(const std::string &)> &shown)
{
    const bool null = form == TTableForm::Null;
    return fields + (shown ? shown(name) : null ? name : TsvPath(name)) + (null ? '\0' : '\n');
}

} // namespace

std::string LargestFilesTable(const std::string &folder, const std::vector<TLargeFile> &files, TTableForm form,
                              const std::function<std::string(const std::string &)> &shown)
{
    std::string out;
    if (form != TTableForm::Text) {
        for (const TLargeFile &file : files)
            out += Record(std::to_string(file.Bytes) + "\t" + std::to_string(file.Modified) + "\t",
                          JoinPath(folder, file.Path), form, shown);
        return out;
    }
    std::size_t width = 0;
    for (const TLargeFile &file : files)
        width = std::max(width, Columns(SizeText(file.Bytes)));
    for (const TLargeFile &file : files)
        out += PadLeft(SizeText(file.Bytes), width) + "   " + LocalDate(file.Modified) + "   " + shown(file.Path) + "\n";
    return out;
}

std::string FileTypesTable(const std::vector<TFileType> &types, Size total, TTableForm form,
                           const std::function<std::string(const std::string &)> &shown)
{
    std::string out;
    if (form != TTableForm::Text) {
        for (const TFileType &type : types)
            out += Record(std::to_string(type.Bytes) + "\t" + std::to_string(type.Count) + "\t", type.Extension, form,
                          shown);
        return out;
    }
    std::size_t sizeWidth = 0, countWidth = 0;
    for (const TFileType &type : types) {
        sizeWidth = std::max(sizeWidth, Columns(SizeText(type.Bytes)));
        countWidth = std::max(countWidth, std::to_string(type.Count).size());
    }
    for (const TFileType &type : types) {
        char share[32];
        // A total of 0 gives 0.0 instead of a division by zero; 250 of 1000 bytes gives " 25.0 %",
        // as wide as "100.0 %".
        std::snprintf(share, sizeof share, "%5.1f %%",
                      total > 0 ? 100.0 * static_cast<double>(type.Bytes) / static_cast<double>(total) : 0.0);
        // Both words are padded to nine characters, so the share starts in the same column. An
        // empty extension gets a label here, while the record forms pass it on empty.
        out += PadLeft(SizeText(type.Bytes), sizeWidth) + "   " + PadLeft(std::to_string(type.Count), countWidth) +
               (type.Count == 1 ? " file    " : " files   ") + share + "   " +
               (type.Extension.empty() ? std::string(kNoExtension) : shown(type.Extension)) + "\n";
    }
    return out;
}
