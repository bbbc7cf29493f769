// A run's rows are sorted, given their folders' ids and inserted many to a
// statement. Whatever order they come in and however they are split, each
// folder must come back once, under its own name, with its last total.
#include "HistoryDatabase.h"
#include "HistoryTestSupport.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Names whose bytes sort around "/": "a-b" and "a.c" fall between "a" and
// "a/...", and " x" before them all.
const std::vector<std::string> kAwkward = {"a", "a-b", "a.c", "a/b", "a/b/c", "a-b/c", " x", "a0", "\xFF"};

// The rows of a run of /d: the awkward names, then enough plain ones to
// fill several statements and leave a remainder.
std::vector<TCountRow> RowsOf(int plain)
{
    std::vector<TCountRow> rows;
    Size total = 1;
    for (const std::string &name : kAwkward)
        rows.push_back({"/d/" + name, total++, 0});
    for (int i = 0; i < plain; ++i)
        rows.push_back({"/d/p" + std::to_string(i % 7) + "/q" + std::to_string(i), total++, i % 3});
    rows.push_back({"/d", total, 1});
    return rows;
}

// Every row of the newest run with the given time, by path, read back
// through the history's own queries one folder at a time.
std::map<std::string, TCountRow> ReadBack(THistoryDatabase &db, const std::vector<TCountRow> &rows, TCountTime time)
{
    std::map<std::string, TCountRow> found;
    for (const TCountRow &row : rows)
        if (const std::optional<TCountRow> stored = db.FolderTotal(row.Path, "*", TMeasure::FileSize, time))
            found[row.Path] = *stored;
    return found;
}

std::map<std::string, TCountRow> LastOfEach(const std::vector<TCountRow> &rows)
{
    std::map<std::string, TCountRow> last;
    for (const TCountRow &row : rows)
        last[row.Path] = row;
    return last;
}

} // namespace

TEST(ManyRows, EachFolderComesBackOnceWithItsLastTotalHoweverTheRowsAreSplit)
{
    struct TCase {
        const char *Name;
        int Plain;
        std::vector<std::size_t> ChunkSizes; // empty: one whole write
    };
    const TCase cases[] = {
        {"a few rows, written whole", 3, {}},
        {"several statements and a remainder, written whole", 200, {}},
        {"streamed in chunks that split statements", 200, {1, 63, 64, 65, 2}},
        {"streamed one row at a time", 70, {1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TempTree tree;
        const std::string file = tree.Path("history.sqlite");
        std::vector<TCountRow> rows = RowsOf(c.Plain);
        // Given twice, the later row is the one that counts: the first
        // total of each awkward name is replaced further on.
        for (std::size_t i = 0; i < kAwkward.size(); ++i)
            rows.push_back({"/d/" + kAwkward[i], 1000 + static_cast<Size>(i), 5});
        const TCountTime time = kNow;
        THistoryDatabase db(file);
        if (c.ChunkSizes.empty()) {
            ASSERT_TRUE(db.Write(TestBatch(time, "/d", rows), kNow, {}).Ok());
        } else {
            const TCountBatch run = TestBatch(time, "/d", {});
            TPendingRun pending = THistoryDatabase::NewPendingRun(run.Filter);
            std::vector<std::vector<TCountRow>> chunks;
            for (std::size_t at = 0, size = 0; at < rows.size(); at += size) {
                size = std::min(c.ChunkSizes[chunks.size() % c.ChunkSizes.size()], rows.size() - at);
                chunks.emplace_back(rows.begin() + static_cast<std::ptrdiff_t>(at),
                                    rows.begin() + static_cast<std::ptrdiff_t>(at + size));
            }
            // All but the last two chunks ahead, one write each; the rest at the end.
            for (std::size_t i = 0; i + 2 < chunks.size(); ++i)
                ASSERT_TRUE(db.WritePending(run, TRowChunks(chunks).subspan(i, 1), pending));
            ASSERT_TRUE(db.EndPending(run, TRowChunks(chunks).subspan(chunks.size() - 2), pending, kNow, {}));
        }
        const std::map<std::string, TCountRow> expected = LastOfEach(rows);
        EXPECT_EQ(ReadBack(db, rows, time), expected);
        EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM counts"), static_cast<long long>(expected.size()));
        // Each folder once, under the parent it has on disk (names are
        // stored as bytes: "b" under "a").
        EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM folders f JOIN folders p ON f.parent = p.id"
                                    " WHERE f.name = X'62' AND p.name = X'61'"),
                  1);
    }
}

// The rows are sorted by their bytes past what they all share, the first
// sixteen of them compared as numbers. Paths shorter than that, and names
// that agree that far and differ only after, around "/" or in bytes above
// 0x7F, come in the orders a walk might hand them in and still come back
// each once, under one folder each.
TEST(ManyRows, RowsInAnyOrderComeBackTheSameWhereverTheirNamesDiffer)
{
    // Past "/d", which all share, "/sixteen-bytes-" and a name's first byte
    // make the sixteen.
    const std::string lead = "/d/sixteen-bytes-";
    const std::vector<std::string> names = {"", "a", "a-b", "a.c", "a/b", "a/b/c", "ab", "\xE9", "a/\xFF", "zz/y/x"};
    std::vector<TCountRow> sorted;
    Size total = 1;
    for (const std::string &name : names)
        sorted.push_back({lead + name, total++, 0});
    sorted.push_back({"/d/sixteen", total++, 0});
    sorted.push_back({"/d", total++, 0});
    std::sort(sorted.begin(), sorted.end(), [](const TCountRow &a, const TCountRow &b) { return a.Path < b.Path; });
    // "/", "d", eight under "d", "b" and "\xFF" under "sixteen-bytes-a",
    // "c" under that "b", "y" and "x" below "sixteen-bytes-zz".
    const long long folders = 15;

    struct TCase {
        const char *Name;
        std::vector<TCountRow> Rows;
        bool Streamed;
    };
    std::vector<TCountRow> reversed(sorted.rbegin(), sorted.rend());
    std::vector<TCountRow> interleaved;
    for (std::size_t i = 0, j = sorted.size() - 1; i <= j && j < sorted.size(); ++i, --j) {
        interleaved.push_back(sorted[i]);
        if (j != i)
            interleaved.push_back(sorted[j]);
    }
    const TCase cases[] = {
        {"in byte order, written whole", sorted, false},
        {"reversed, written whole", reversed, false},
        {"from both ends at once, written whole", interleaved, false},
        {"reversed, streamed", reversed, true},
        {"from both ends at once, streamed", interleaved, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TempTree tree;
        const std::string file = tree.Path("history.sqlite");
        THistoryDatabase db(file);
        if (!c.Streamed) {
            ASSERT_TRUE(db.Write(TestBatch(kNow, "/d", c.Rows), kNow, {}).Ok());
        } else {
            const TCountBatch run = TestBatch(kNow, "/d", {});
            TPendingRun pending = THistoryDatabase::NewPendingRun(run.Filter);
            const std::size_t half = c.Rows.size() / 2;
            const std::vector<std::vector<TCountRow>> chunks = {
                std::vector<TCountRow>(c.Rows.begin(), c.Rows.begin() + static_cast<std::ptrdiff_t>(half)),
                std::vector<TCountRow>(c.Rows.begin() + static_cast<std::ptrdiff_t>(half), c.Rows.end())};
            ASSERT_TRUE(db.WritePending(run, TRowChunks(chunks).subspan(0, 1), pending));
            ASSERT_TRUE(db.EndPending(run, TRowChunks(chunks).subspan(1), pending, kNow, {}));
        }
        EXPECT_EQ(ReadBack(db, sorted, kNow), LastOfEach(sorted));
        EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM folders"), folders);
    }
}
