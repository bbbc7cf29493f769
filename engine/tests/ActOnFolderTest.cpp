// Moving folders to the trash and deleting them: every kind of target, each
// action, and what is on disk afterwards.
#include "ActRefusal.h"
#include "AsNobody.h"
#include "FolderCapture.h"
#include "FolderIdentity.h"
#include "RemoveTree.h"
#include "TempTree.h"
#include "Trash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fixed clock: PlacesIn hands it out as Now, so the tests can compare whole info files,
// DeletionDate line included, character for character.
constexpr std::time_t kDeleted = 1700000000; // 2023-11-14T22:13:20 UTC

// Opened in binary so that the size of the result is the file's size in bytes. A file that cannot
// be opened gives an empty string, so a check for 100 bytes then fails on 0 instead of throwing.
std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The trash's places in the test's own folder; deletion times in UTC.
TActPlaces PlacesIn(const TempTree &tree)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Only the folder above the trash is made here. Trash itself is left for the first move to
    // make, so a test may find no Trash/info at all after a refusal.
    tree.Folder("home/.local/share");
    // Starts from the process's own places and redirects the home and the clock; what is not set
    // here, such as Uid, ProgramFolder and MountInfo, keeps the value of the running process. The
    // mount tests build their expected .Trash-<uid> names from that Uid.
    TActPlaces places = CurrentActPlaces();
    places.Home = tree.Path("home");
    places.DataHome = tree.Path("home/.local/share");
    places.Now = [] { return kDeleted; };
    return places;
}

// A file system mounted for one test, unmounted (before the tree goes)
// however the test ends.
struct TMount {
    // Kept because the destructor unmounts by path, after the constructor's arguments are gone.
    std::string Point;
    bool Mounted = false;
    TMount(const std::string &source, const std::string &point, const char *type, unsigned long flags,
           const char *data = nullptr)
        : Point(point)
    {
        // A failure is only recorded here. REQUIRE_MOUNT prints the errno this call left, so it
        // has to follow the declaration with nothing between them that could set errno.
        Mounted = ::mount(source.c_str(), point.c_str(), type, flags, data) == 0;
    }
    ~TMount()
    {
        // Undone only if it was made, else whatever else is mounted on that point could go. Locals
        // are destroyed in reverse order, so a TMount has to be declared after its TempTree.
        // MNT_DETACH lets the unmount succeed even while something in the file system is still
        // open.
        if (Mounted)
            ::umount2(Point.c_str(), MNT_DETACH);
    }
};

// GTEST_SKIP returns from the function it stands in, so this belongs in the body of the test
// itself: inside a helper it would leave only the helper. Mounts made earlier in the test are
// still undone by their destructors.
#define REQUIRE_MOUNT(m)                                                                                               \
    if (!(m).Mounted)                                                                                                  \
    GTEST_SKIP() << "cannot mount on " << (m).Point << " here (needs root): " << std::strerror(errno)

// Picks the call RunTargetCases makes. It is also handed to Check, though the present checks all
// ignore it: what is left at the target's old place must be the same after either action.
enum class TAction { Trash, Delete };

// One row of the table that RunTargetCases plays through in the order Make, capture, Between,
// action, Check. Between may be left empty and is then skipped; Make and Check are called without
// asking, so a row has to set both.
struct TTargetCase {
    const char *Name;
    // Makes the target in the tree; gives its path.
    std::function<std::string(const TempTree &)> Make;
    // Runs between the capture and the action.
    std::function<void(const TempTree &)> Between;
    // Part of the message when the action is refused; null when it goes ahead.
    const char *Refused;
    // What must be on disk after a refused or completed action.
    std::function<void(const TempTree &, TAction)> Check;
};

// A folder with files on two levels and, beside it, keep.txt, which has to survive whatever
// happens to data/big.
std::string MakePlain(const TempTree &tree)
{
    tree.File("data/big/a.bin", 3000);
    tree.File("data/big/sub/b.bin", 500);
    tree.File("data/keep.txt", 10);
    return tree.Path("data/big");
}

std::vector<TTargetCase> Targets()
{
    const auto plainGone = [](const TempTree &tree, TAction) {
        EXPECT_FALSE(Exists(tree.Path("data/big")));
        EXPECT_TRUE(Exists(tree.Path("data/keep.txt")));
    };
    // The refusal texts are fragments searched for in the message, so the wording around them may
    // change without touching the table, but the fragments themselves may not.
    return {
        {"plain folder", MakePlain, {}, nullptr, plainGone},
        {"folder with a link to outside",
         [](const TempTree &tree) {
             tree.File("outside/precious/file", 4000);
             tree.File("data/links/own", 5);
             // Absolute links, one to a folder and one to a file, since a removal could go wrong
             // on either: by descending into the first or by acting on what the second points to.
             tree.Link(tree.Path("outside/precious"), "data/links/to-folder");
             tree.Link(tree.Path("outside/precious/file"), "data/links/to-file");
             return tree.Path("data/links");
         },
         {}, nullptr,
         [](const TempTree &tree, TAction) {
             EXPECT_FALSE(Exists(tree.Path("data/links")));
             // The size is compared, not just the presence, so a file emptied through the link
             // would show up too.
             EXPECT_EQ(ReadText(tree.Path("outside/precious/file")).size(), 4000u);
         }},
        {"renamed between capture and action", MakePlain,
         [](const TempTree &tree) { ::rename(tree.Path("data/big").c_str(), tree.Path("data/moved").c_str()); },
         "no longer exists",
         [](const TempTree &tree, TAction) {
             // The captured folder still exists under another name. Neither action may follow it
             // there, so both of its levels must still be in place.
             EXPECT_TRUE(Exists(tree.Path("data/moved/a.bin")));
             EXPECT_TRUE(Exists(tree.Path("data/moved/sub/b.bin")));
         }},
        {"replaced by a link between capture and action", MakePlain,
         [](const TempTree &tree) {
             tree.File("elsewhere/victim", 100);
             ::rename(tree.Path("data/big").c_str(), tree.Path("data/moved").c_str());
             // The captured path now leads into elsewhere. An action that trusted the path alone
             // would reach victim through the link, which is what the check looks for.
             tree.Link(tree.Path("elsewhere"), "data/big");
         },
         "A link now stands",
         [](const TempTree &tree, TAction) {
             EXPECT_TRUE(Exists(tree.Path("elsewhere/victim")));
             EXPECT_TRUE(Exists(tree.Path("data/moved/a.bin")));
         }},
        {"replaced by another folder between capture and action", MakePlain,
         [](const TempTree &tree) {
             ::rename(tree.Path("data/big").c_str(), tree.Path("data/moved").c_str());
             // The captured folder was renamed, not deleted, so its inode stays in use and the new
             // data/big is bound to have a different one. Had it been deleted, the file system
             // could have given the same number again and made the two look alike.
             tree.File("data/big/newcomer", 100);
         },
         "no longer the folder",
         [](const TempTree &tree, TAction) {
             EXPECT_TRUE(Exists(tree.Path("data/big/newcomer")));
             EXPECT_TRUE(Exists(tree.Path("data/moved/a.bin")));
         }},
        {"already gone", MakePlain,
         [](const TempTree &tree) { std::filesystem::remove_all(tree.Path("data/big")); }, "no longer exists",
         [](const TempTree &tree, TAction) { EXPECT_TRUE(Exists(tree.Path("data/keep.txt"))); }},
        {"the home folder",
         [](const TempTree &tree) {
             tree.File("home/notes.txt", 10);
             return tree.Path("home");
         },
         {}, "your home folder",
         [](const TempTree &tree, TAction) { EXPECT_TRUE(Exists(tree.Path("home/notes.txt"))); }},
        {"a folder that holds the home folder",
         [](const TempTree &tree) {
             tree.File("home/notes.txt", 10);
             // The root of the tree lies above places.Home, so the refusal has to come from
             // comparing paths upwards as well as for equality.
             return tree.Root();
         },
         {}, "holds your home folder",
         [](const TempTree &tree, TAction) { EXPECT_TRUE(Exists(tree.Path("home/notes.txt"))); }},
        {"/", [](const TempTree &) { return std::string("/"); }, {}, "root folder",
         [](const TempTree &, TAction) { EXPECT_TRUE(Exists("/proc/self")); }},
    };
}

// Plays each row with one action. Every row gets a tree and places of its own, so nothing in the
// trash or on disk carries over to the next.
void RunTargetCases(TAction action)
{
    for (const TTargetCase &target : Targets()) {
        SCOPED_TRACE(target.Name);
        TempTree tree;
        const TActPlaces places = PlacesIn(tree);
        const std::string path = target.Make(tree);
        // Captured before Between runs: the rows that rename or replace the folder depend on the
        // identity being older than the change.
        const TFolderIdentity folder = Capture(path);
        if (target.Between)
            target.Between(tree);
        std::string message;
        // The two actions report in different types; both are brought down to this pair so that
        // the checks below serve either one.
        bool done = false;
        if (action == TAction::Trash) {
            const TTrashOutcome outcome = MoveToTrash(folder, places);
            done = outcome.Done;
            message = outcome.Message;
            // Holds for refused rows as well: NoTrash tells that no trash could take the folder,
            // which is a different answer from the folder itself being refused.
            EXPECT_FALSE(outcome.NoTrash);
        } else {
            const TRemoveOutcome outcome = RemoveTree(folder, places);
            done = outcome.Complete();
            message = outcome.Refusal;
            // front() is evaluated only when the expectation fails, that is when the list has at
            // least one item, so an empty list is no trouble here.
            EXPECT_TRUE(outcome.NotRemoved.empty()) << outcome.NotRemoved.front().Path;
        }
        // Expectations rather than assertions, so a wrong answer still lets Check report what
        // became of the files.
        if (target.Refused) {
            EXPECT_FALSE(done);
            EXPECT_NE(message.find(target.Refused), std::string::npos) << message;
        } else {
            EXPECT_TRUE(done) << message;
        }
        // A refused trash leaves nothing in the trash, not even an info file.
        const std::string info = tree.Path("home/.local/share/Trash/info");
        // is_empty throws for a path that does not exist, and a refusal may come before the trash
        // is made, hence the look first.
        if (target.Refused && Exists(info)) {
            EXPECT_TRUE(std::filesystem::is_empty(info));
        }
        target.Check(tree, action);
    }
}

TEST(ActOnFolder, TrashEachKindOfTarget)
{
    DIRSPAN_RUN_AS_NOBODY();
    RunTargetCases(TAction::Trash);
}

TEST(ActOnFolder, DeleteEachKindOfTarget)
{
    DIRSPAN_RUN_AS_NOBODY();
    RunTargetCases(TAction::Delete);
}

TEST(ActOnFolder, TheProgramsOwnFolderIsRefused)
{
    // Uses the process's real places instead of PlacesIn, since the folder in question is the one
    // this test program really runs from.
    const TActPlaces places = CurrentActPlaces();
    ASSERT_FALSE(places.ProgramFolder.empty());
    const TFolderIdentity folder = Capture(places.ProgramFolder);
    // The same rule is asked for three ways: directly, through the trash and through the deletion.
    // The direct question gives the full sentence, which is compared whole.
    EXPECT_EQ(WhyNotActOn(folder, places), "Dirspan itself runs from this folder.");
    EXPECT_FALSE(MoveToTrash(folder, places).Done);
    EXPECT_FALSE(RemoveTree(folder, places).Refusal.empty());
    EXPECT_TRUE(Exists(places.ProgramFolder));
}

TEST(ActOnFolder, CaptureTakesNoLinkForAFolder)
{
    TempTree tree;
    tree.Folder("real");
    tree.Link(tree.Path("real"), "link");
    TFolderIdentity identity;
    std::string why;
    EXPECT_FALSE(CaptureFolderIdentity(tree.Path("link"), identity, why));
    EXPECT_NE(why.find("link"), std::string::npos);
    EXPECT_FALSE(CaptureFolderIdentity("relative/path", identity, why));
    // A trailing slash is accepted but not kept: ".../real/" is stored as ".../real". This is an
    // assertion because identity.Path means nothing if the capture failed.
    ASSERT_TRUE(CaptureFolderIdentity(tree.Path("real") + "/", identity, why));
    EXPECT_EQ(identity.Path, tree.Path("real"));
}

TEST(ActOnFolder, TrashWritesItsInfoAndUndoPutsItBack)
{
    DIRSPAN_RUN_AS_NOBODY();
    TempTree tree;
    const TActPlaces places = PlacesIn(tree);
    // A name that is not UTF-8, with a blank and a percent sign.
    const std::string name = std::string("caf\xE9 50%");
    tree.File("data/" + name + "/f", 100);
    const TTrashOutcome first = MoveToTrash(Capture(tree.Path("data/" + name)), places);
    ASSERT_TRUE(first.Done) << first.Message;
    const std::string trash = tree.Path("home/.local/share/Trash");
    EXPECT_EQ(first.Folder.TrashFolder, trash);
    EXPECT_EQ(first.Folder.Name, name);
    EXPECT_EQ(ReadText(trash + "/files/" + name + "/f").size(), 100u);
    // The info file's own name keeps the raw bytes, while the Path line encodes them: byte E9
    // becomes %E9, the blank %20 and the percent sign %25. The expected text puts the tree's root
    // in unencoded, so it relies on that root holding no byte that needs encoding.
    EXPECT_EQ(ReadText(trash + "/info/" + name + ".trashinfo"),
              "[Trash Info]\nPath=" + tree.Path("data/caf%E9%2050%25") + "\nDeletionDate=2023-11-14T22:13:20\n");
    EXPECT_FALSE(Exists(tree.Path("data/" + name)));

    // A second folder of the same name gets a name of its own in the trash.
    tree.File("data/" + name + "/g", 7);
    const TTrashOutcome second = MoveToTrash(Capture(tree.Path("data/" + name)), places);
    ASSERT_TRUE(second.Done) << second.Message;
    // The name is taken in the trash by the first folder, so the second is stored as name.2, in
    // files and in info alike. It holds g instead of f, which lets the steps below tell the two
    // apart.
    EXPECT_EQ(second.Folder.Name, name + ".2");
    EXPECT_TRUE(Exists(trash + "/info/" + name + ".2.trashinfo"));

    // Undo of the second, then the first: each back where it was.
    ASSERT_TRUE(RestoreFromTrash(second.Folder).Done);
    EXPECT_TRUE(Exists(tree.Path("data/" + name + "/g")));
    EXPECT_FALSE(Exists(trash + "/info/" + name + ".2.trashinfo"));
    EXPECT_FALSE(Exists(trash + "/files/" + name + ".2"));
    // Something stands there now: the first stays in the trash, untouched.
    const TTrashOutcome blocked = RestoreFromTrash(first.Folder);
    EXPECT_FALSE(blocked.Done);
    EXPECT_NE(blocked.Message.find("now stands"), std::string::npos) << blocked.Message;
    // A blocked undo must leave both halves, the folder and its info file, or the later retry with
    // the same record could not work.
    EXPECT_TRUE(Exists(trash + "/files/" + name + "/f"));
    EXPECT_TRUE(Exists(trash + "/info/" + name + ".trashinfo"));
    EXPECT_TRUE(Exists(tree.Path("data/" + name + "/g")));
    // Clears the way, after which the very record that was refused a moment ago is used again and
    // succeeds.
    std::filesystem::remove_all(tree.Path("data/" + name));
    ASSERT_TRUE(RestoreFromTrash(first.Folder).Done);
    EXPECT_EQ(ReadText(tree.Path("data/" + name + "/f")).size(), 100u);
    // An undo takes the info file away along with the folder, so after both undos neither part of
    // the trash holds anything.
    EXPECT_TRUE(std::filesystem::is_empty(trash + "/info"));
    EXPECT_TRUE(std::filesystem::is_empty(trash + "/files"));
    // Gone from the trash (emptied meanwhile): said so.
    EXPECT_NE(RestoreFromTrash(first.Folder).Message.find("no longer in the trash"), std::string::npos);
}

TEST(ActOnFolder, TrashInfoPathIsPercentEncodedBytes)
{
    // Encoding goes byte by byte, not by character: the two bytes C3 A9 give two escapes, and a
    // lone FF, which is not valid UTF-8, gets its own. Slashes stay, as they separate the path's
    // parts.
    EXPECT_EQ(PercentEncodePath("/a b/c%d/\xC3\xA9\xFF/~x-y_z.1"), "/a%20b/c%25d/%C3%A9%FF/~x-y_z.1");
    EXPECT_EQ(PercentEncodePath("/q?#[]&=+:;@!$'()*,"), "/q%3F%23%5B%5D%26%3D%2B%3A%3B%40%21%24%27%28%29%2A%2C");
}

TEST(ActOnFolder, DeleteReportsEveryItemItCouldNotRemove)
{
    DIRSPAN_RUN_AS_NOBODY();
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may remove anything; runs as nobody";
    TempTree tree;
    const TActPlaces places = PlacesIn(tree);
    tree.File("data/t/free/a", 10);
    tree.File("data/t/shut/b", 10);
    tree.File("data/t/shut/c", 10);
    tree.File("data/t/closed/d", 10);
    ::chmod(tree.Path("data/t/shut").c_str(), 0555);  // listed, nothing removed from it
    ::chmod(tree.Path("data/t/closed").c_str(), 0); // cannot even be listed
    const TRemoveOutcome outcome = RemoveTree(Capture(tree.Path("data/t")), places);
    // Refusal is for a removal that did not start. Once started, it goes on past what it cannot
    // remove and lists it in NotRemoved, so this stays empty although five items remain.
    EXPECT_TRUE(outcome.Refusal.empty());
    std::vector<std::string> left;
    // Cuts off the tree's root, which differs from run to run, so "<root>/data/t/shut/b" is
    // compared as "/data/t/shut/b".
    for (const TNotRemoved &item : outcome.NotRemoved)
        left.push_back(item.Path.substr(tree.Root().size()) + ": " + item.Why);
    // A folder's entries come in no fixed order, so the list is sorted first. A slash sorts before
    // a colon, which puts "/data/t/shut/b: ..." ahead of "/data/t/shut: ..." in the expected list.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{
                        "/data/t/closed: cannot be opened: Permission denied",
                        "/data/t/shut/b: Permission denied",
                        "/data/t/shut/c: Permission denied",
                        "/data/t/shut: not empty: something in it was not removed",
                        "/data/t: not empty: something in it was not removed",
                    }));
    EXPECT_FALSE(Exists(tree.Path("data/t/free")));
    // Mode 0555 still allows looking names up, so b can be asked for. The file in closed cannot
    // be: without search permission it would seem missing whether it is there or not.
    EXPECT_TRUE(Exists(tree.Path("data/t/shut/b")));
    ::chmod(tree.Path("data/t/shut").c_str(), 0755);
    ::chmod(tree.Path("data/t/closed").c_str(), 0755);
}

TEST(ActOnFolder, DeleteGoesDeeperThanPathMaxAndTheDescriptorLimit)
{
    TempTree tree;
    const TActPlaces places = PlacesIn(tree);
    tree.Folder("deep");
    // 300 levels below "deep", each with one file, made relative to open
    // folders since the paths reach past PATH_MAX.
    int at = ::open(tree.Path("deep").c_str(), O_RDONLY | O_DIRECTORY);
    // Each level adds 23 bytes, the 22 of the name and a slash, so 300 levels come to 6900, past
    // the 4096 of PATH_MAX. Only the current folder is kept open from one round to the next.
    for (int i = 0; i < 300 && at >= 0; ++i) {
        ::mkdirat(at, "level-with-a-long-name", 0755);
        const int next = ::openat(at, "level-with-a-long-name", O_RDONLY | O_DIRECTORY);
        if (next >= 0)
            ::close(::openat(next, "file", O_CREAT | O_WRONLY, 0644));
        ::close(at);
        // If a level could not be opened this is -1, which ends the loop and is caught by the
        // assertion after it.
        at = next;
    }
    ASSERT_GE(at, 0);
    ::close(at);
    const TTreeTally tally = TallyTree(Capture(tree.Path("deep")), "*");
    // One file per level gives 300; the folders are the 300 levels and deep itself, 301. The
    // deletion below must then report 300 + 301 = 601 items.
    EXPECT_EQ(tally.Files, 300);
    EXPECT_EQ(tally.Folders, 301);
    const TRemoveOutcome outcome = RemoveTree(Capture(tree.Path("deep")), places);
    EXPECT_TRUE(outcome.Complete()) << (outcome.NotRemoved.empty() ? outcome.Refusal : outcome.NotRemoved[0].Why);
    EXPECT_EQ(outcome.Removed, 601);
    EXPECT_FALSE(Exists(tree.Path("deep")));
}

TEST(ActOnFolder, TallyCountsWhatADeleteRemoves)
{
    TempTree tree;
    tree.File("t/a.jpg", 1000);
    tree.File("t/b.txt", 300);
    tree.File("t/sub/c.jpg", 50);
    tree.Link("/etc", "t/link");
    const TTreeTally tally = TallyTree(Capture(tree.Path("t")), "*.jpg");
    EXPECT_EQ(tally.Files, 4); // the link counts as itself
    EXPECT_EQ(tally.Folders, 2);
    // The last 4 is the link's own size, the length of its target "/etc". The pattern does not
    // narrow this total, because a deletion takes the files that do not match too.
    EXPECT_EQ(tally.Bytes, 1000 + 300 + 50 + 4);
    // a.jpg and sub/c.jpg match, 1000 + 50 bytes; the pattern applies in subfolders as well.
    EXPECT_EQ(tally.MatchedFiles, 2);
    EXPECT_EQ(tally.MatchedBytes, 1050);
}

// --- On other file systems (root only: they need mounts) ---

TEST(ActOnFolderMounted, TrashOnAnotherFileSystemUsesItsTopdirTrash)
{
    TempTree tree;
    const TActPlaces places = PlacesIn(tree);
    tree.Folder("mnt");
    const TMount tmpfs("none", tree.Path("mnt"), "tmpfs", 0, "mode=0755");
    REQUIRE_MOUNT(tmpfs);
    tree.File("mnt/projects/old/f", 100);
    const TTrashOutcome outcome = MoveToTrash(Capture(tree.Path("mnt/projects/old")), places);
    ASSERT_TRUE(outcome.Done) << outcome.Message;
    const std::string trash = tree.Path("mnt/.Trash-" + std::to_string(places.Uid));
    EXPECT_EQ(outcome.Folder.TrashFolder, trash);
    EXPECT_TRUE(Exists(trash + "/files/old/f"));
    struct stat st;
    ASSERT_EQ(::lstat(trash.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits, so the
    // comparison demands exactly 0700: nobody but the owner gets in.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Recorded relative to the top of the file system.
    EXPECT_EQ(ReadText(trash + "/info/old.trashinfo"),
              "[Trash Info]\nPath=projects/old\nDeletionDate=2023-11-14T22:13:20\n");
    EXPECT_FALSE(Exists(tree.Path("home/.local/share/Trash/files/old")));
    // The record in the info file is relative here, so this also shows that the undo finds its way
    // back on a file system other than the home's.
    ASSERT_TRUE(RestoreFromTrash(outcome.Folder).Done);
    EXPECT_TRUE(Exists(tree.Path("mnt/projects/old/f")));

    // A sticky shared .Trash is used through the user's folder in it.
    ::mkdir(tree.Path("mnt/.Trash").c_str(), 01777);
    ::chmod(tree.Path("mnt/.Trash").c_str(), 01777);
    // The .Trash-<uid> folder from the first round is still there, so this also shows that a
    // usable .Trash is preferred to it. The chmod after mkdir is needed because the umask cuts the
    // mode given to mkdir.
    const TTrashOutcome shared = MoveToTrash(Capture(tree.Path("mnt/projects/old")), places);
    ASSERT_TRUE(shared.Done) << shared.Message;
    EXPECT_EQ(shared.Folder.TrashFolder, tree.Path("mnt/.Trash/" + std::to_string(places.Uid)));
    ASSERT_TRUE(RestoreFromTrash(shared.Folder).Done);

    // One that is not sticky, or is a link, is passed over.
    ::rmdir(tree.Path("mnt/.Trash/" + std::to_string(places.Uid) + "/files").c_str());
    std::filesystem::remove_all(tree.Path("mnt/.Trash"));
    tree.Folder("mnt/elsewhere");
    tree.Link(tree.Path("mnt/elsewhere"), "mnt/.Trash");
    const TTrashOutcome linked = MoveToTrash(Capture(tree.Path("mnt/projects/old")), places);
    ASSERT_TRUE(linked.Done) << linked.Message;
    EXPECT_EQ(linked.Folder.TrashFolder, trash);
    // Falling back is not enough: nothing may have been created through the link on the way.
    EXPECT_TRUE(std::filesystem::is_empty(tree.Path("mnt/elsewhere")));
}

TEST(ActOnFolderMounted, NoTrashThatCanTakeItIsSaid)
{
    TempTree tree;
    const TActPlaces places = PlacesIn(tree);
    tree.Folder("mnt");
    const TMount tmpfs("none", tree.Path("mnt"), "tmpfs", 0, "mode=0755");
    REQUIRE_MOUNT(tmpfs);
    tree.File("mnt/old/f", 100);
    // Something not a folder where the trash would be made.
    tree.File("mnt/.Trash-" + std::to_string(places.Uid), 1);
    const TTrashOutcome outcome = MoveToTrash(Capture(tree.Path("mnt/old")), places);
    EXPECT_FALSE(outcome.Done);
    // The counterpart of the refused targets: nothing is wrong with the folder, there is just no
    // trash to take it, and the caller can tell the two apart by this flag.
    EXPECT_TRUE(outcome.NoTrash);
    EXPECT_NE(outcome.Message.find("not a folder of yours"), std::string::npos) << outcome.Message;
    EXPECT_TRUE(Exists(tree.Path("mnt/old/f")));
}

TEST(ActOnFolderMounted, MountPointsAreRefusedAndNeverEntered)
{
    TempTree tree;
    const TActPlaces places = PlacesIn(tree);
    tree.File("source/precious", 100);
    tree.Folder("data/bind");
    tree.Folder("data/tmp");
    tree.File("data/own", 5);
    // A bind mount shows the same device number as the folder around it, while the tmpfs below has
    // its own. The two therefore have to be noticed by different means, and the expected list at
    // the end gives each its own reason.
    const TMount bind(tree.Path("source"), tree.Path("data/bind"), nullptr, MS_BIND);
    REQUIRE_MOUNT(bind);
    const TMount tmpfs("none", tree.Path("data/tmp"), "tmpfs", 0, "mode=0755");
    REQUIRE_MOUNT(tmpfs);
    // Written after the mount, so it lies in the tmpfs; made earlier, it would be hidden beneath
    // it.
    tree.File("data/tmp/inside", 5);

    for (const char *point : {"data/bind", "data/tmp"}) {
        SCOPED_TRACE(point);
        const TFolderIdentity folder = Capture(tree.Path(point));
        EXPECT_NE(WhyNotActOn(folder, places).find("mount point"), std::string::npos);
        EXPECT_FALSE(MoveToTrash(folder, places).Done);
        EXPECT_NE(RemoveTree(folder, places).Refusal.find("mount point"), std::string::npos);
    }
    // A folder holding both is refused (HeldMountTest). Mounts made after
    // that check, which a mount table read before them does not list: the
    // removal goes around them, and they and what they show stay.
    TActPlaces stale = places;
    stale.MountInfo = tree.Path("stale-mountinfo");
    // This table knows only the mount on "/", so the check for held mounts finds none and the
    // removal starts. The temporary stream closes at the end of the statement, so the file is
    // complete before RemoveTree reads it.
    std::ofstream(stale.MountInfo) << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
    const TRemoveOutcome outcome = RemoveTree(Capture(tree.Path("data")), stale);
    EXPECT_TRUE(outcome.Refusal.empty()) << outcome.Refusal;
    EXPECT_FALSE(Exists(tree.Path("data/own")));
    EXPECT_TRUE(Exists(tree.Path("source/precious")));
    EXPECT_TRUE(Exists(tree.Path("data/tmp/inside")));
    std::vector<std::string> left;
    for (const TNotRemoved &item : outcome.NotRemoved)
        left.push_back(item.Path.substr(tree.Root().size()) + ": " + item.Why);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"/data/bind: a mount point: not entered",
                                              "/data/tmp: on another file system: not entered",
                                              "/data: not empty: something in it was not removed"}));
}

TEST(ActOnFolderMounted, ABindMountOfTheHomeFileSystemCannotTakeTheHomeTrash)
{
    TempTree tree;
    const TActPlaces places = PlacesIn(tree);
    tree.File("source/old/f", 100);
    tree.Folder("view");
    const TMount bind(tree.Path("source"), tree.Path("view"), nullptr, MS_BIND);
    REQUIRE_MOUNT(bind);
    // Same device as the home trash, but rename(2) cannot cross mounts.
    const TTrashOutcome outcome = MoveToTrash(Capture(tree.Path("view/old")), places);
    EXPECT_FALSE(outcome.Done);
    EXPECT_TRUE(outcome.NoTrash);
    EXPECT_NE(outcome.Message.find("copying"), std::string::npos) << outcome.Message;
    // Looked at through source rather than through the mount, where the files really are.
    EXPECT_TRUE(Exists(tree.Path("source/old/f")));
    // No info file may stay behind for a folder that did not move. Since is_empty throws for a
    // missing path, this also requires that the home trash had been made by then.
    EXPECT_TRUE(std::filesystem::is_empty(tree.Path("home/.local/share/Trash/info")));
}

} // namespace
