// What the page's folder tree shows comes from one function: each folder's
// extra copies, below it included, with the copy kept of each group left
// out, in the order the tree lists them.
#include "DuplicateFolders.h"

#include <gtest/gtest.h>

namespace {

TDuplicateGroup Group(Size bytes, std::vector<std::string> paths)
{
    TDuplicateGroup group;
    group.Bytes = bytes;
    for (std::string &path : paths)
        group.Copies.push_back({std::move(path), bytes});
    return group;
}

std::vector<std::string> Rows(const std::vector<TReclaimableFolder> &folders)
{
    std::vector<std::string> rows;
    for (const TReclaimableFolder &f : folders)
        rows.push_back((f.Path.empty() ? "." : f.Path) + " " + std::to_string(f.Bytes) + "/" + std::to_string(f.Copies));
    return rows;
}

TEST(DuplicateFolders, EachFolderHoldsItsExtraCopiesAndThoseBelowIt)
{
    TDuplicateResult result;
    result.Groups = {Group(100, {"a/x", "b/c/x", "b/x"}), Group(10, {"b/y", "y"}), Group(7, {"a/z", "a/b/z"})};
    struct TCase {
        const char *Name;
        std::vector<std::size_t> Kept;
        std::vector<std::string> Rows;
    };
    const TCase cases[] = {
        // y is a file of the folder searched: only the top holds it.
        {"the first of each kept", {}, {". 217/4", "b 200/2", "b/c 100/1", "a 7/1", "a/b 7/1"}},
        {"another kept: its folder has nothing, the first's has it", {2, 1, 0},
         {". 217/4", "b 110/2", "b/c 100/1", "a 107/2", "a/b 7/1"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Rows(ReclaimableFolders(result, c.Kept)), c.Rows);
    }
    EXPECT_EQ(GroupsIn(result, {}, "a"), (std::vector<std::size_t>{2}));
    EXPECT_EQ(GroupsIn(result, {}, "b"), (std::vector<std::size_t>{0})) << "b/y is the copy kept";
    EXPECT_EQ(GroupsIn(result, {0, 1, 0}, "b"), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(GroupsIn(result, {}, ""), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(ReclaimableFolders({}, {}).empty());
}

TEST(DuplicateFolders, NamesThatShareABeginningAreNotEachOthersFolders)
{
    TDuplicateResult result;
    result.Groups = {Group(5, {"a-b/x", "a/x", "ab/x"})};
    EXPECT_EQ(Rows(ReclaimableFolders(result, {})), (std::vector<std::string>{". 10/2", "a 5/1", "ab 5/1"}));
    EXPECT_EQ(GroupsIn(result, {}, "a"), (std::vector<std::size_t>{0}));
    // "a-b" holds the copy kept, and "a" is not "a-b"'s folder.
    EXPECT_EQ(GroupsIn(result, {}, "a-b"), (std::vector<std::size_t>{}));
}

} // namespace
