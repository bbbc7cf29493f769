// A whole listing is sorted through collation keys, while a folder found
// later is placed among the listed ones by comparing captions: both must
// give one order, or a merge would put a folder where a new listing would not.
#include "FolderOrder.h"
#include "SubfolderListing.h"
#include "TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TFolderEntries EntriesOf(const std::vector<std::string> &names)
{
    TFolderEntries entries;
    for (const std::string &name : names)
        entries.push_back({name, QFile::decodeName(QByteArray::fromStdString(name))});
    return entries;
}

std::vector<std::string> NamesOf(const TFolderEntries &entries)
{
    std::vector<std::string> names;
    for (const TFolderEntry &entry : entries)
        names.push_back(entry.name);
    return names;
}

} // namespace

TEST(FolderOrder, SortingAListingAgreesWithComparingItsCaptions)
{
    const std::vector<std::vector<std::string>> cases{
        {"b", "a", "C", "A", "c", "B"},
        {"file10", "file2", "file1", "File2", "file02", "file100"},
        {"\xC3\xA9t\xC3\xA9", "ete", "Ete", "\xC3\x89T\xC3\x89", "zeta", "eta"},
        // Bytes that are no UTF-8 show alike: their bytes decide.
        {"x\xFF", "x\xFE", "x", "x\xFD", ".hidden", "_under"},
        {},
        {"only"},
    };
    const TFolderOrder order;
    for (const std::vector<std::string> &names : cases) {
        TFolderEntries compared = EntriesOf(names);
        std::sort(compared.begin(), compared.end(), order);
        TFolderEntries keyed = EntriesOf(names);
        order.Sort(keyed);
        EXPECT_EQ(NamesOf(keyed), NamesOf(compared)) << "first name of the case: " << (names.empty() ? "" : names[0]);
        for (std::size_t i = 0; i < keyed.size(); ++i)
            EXPECT_EQ(keyed[i].caption, QFile::decodeName(QByteArray::fromStdString(keyed[i].name)));
    }
}

TEST(FolderOrder, AListingComesInTheTreesOrder)
{
    TempTree tree;
    for (const char *name : {"b10", "B2", "a", "b1", "c"})
        tree.Folder(name);
    tree.File("a file", 1);
    EXPECT_EQ(NamesOf(ListSubfolders(tree.Root())), (std::vector<std::string>{"a", "b1", "B2", "b10", "c"}));
}
