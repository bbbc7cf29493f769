/*
 * Checks reading, saving and setting aside the filter file against real files, links, FIFOs and
 * folders in a temporary folder made new for each fixture test. The tests put exact bytes on disk,
 * call the library and compare either the lines it returns or the bytes it left. Reading has three
 * outcomes that the tests keep apart: a list of lines, no file at all, and an error for something
 * that is there but cannot be read. The saving tests also look at what a failed save leaves: the
 * old content must be intact and no extra file may remain in the folder.
 */
#include "FilterFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace FilterSet;
namespace fs = std::filesystem;

namespace {

class FilterFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in the buffer itself, so the pattern has to be a
        // writable string of our own, and it holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "dirspan-filters-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = FilterFilePath(folder_.string());
    }
    void TearDown() override { fs::remove_all(folder_); }

    static void WriteBytes(const fs::path &path, std::string_view bytes)
    {
        // Binary mode keeps CR and LF as given, and trunc drops what a previous case wrote, so
        // each case starts from exactly these bytes.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string ReadBytes(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        // istreambuf_iterator hands over raw characters. An istream_iterator<char> would skip
        // white space and so lose the line ends these tests compare.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Every entry of the folder but the filter file itself: a failed save
    // must leave no temporary file behind.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder_)) {
            if (entry.path().filename() != FilterFileName)
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path folder_;
    std::string path_;
};

// The bytes are a std::string, not a C string, because some cases carry a NUL byte in the middle
// that would end a C string early.
struct TextCase {
    std::string bytes;
    FilterLines lines;
};

TEST_F(FilterFile, LoadCutsTheTextIntoLinesByteForByte)
{
    using namespace std::string_literals;
    const TextCase cases[] = {
        {""s, {}},
        {"Images=*.jpg;*.gif\r\nMusic=*.mp3\r\n"s, {"Images=*.jpg;*.gif", "Music=*.mp3"}},
        {"a\nb\n"s, {"a", "b"}},
        {"a\rb\r"s, {"a", "b"}},
        {"a\r\nb"s, {"a", "b"}},       // last line without a line end
        {"a"s, {"a"}},
        {"\r\n"s, {""}},               // a final line end adds no empty line
        {"\r\n\r\n"s, {"", ""}},
        {"a\n\rb"s, {"a", "", "b"}},   // LF then a lone CR: two line ends
        {"a\r\r\nb"s, {"a", "", "b"}},
        {"a\r\n\r\nb\r\n"s, {"a", "", "b"}},
        {"a\0b\r\nc\r\n"s, {"a"}},     // a NUL byte ends the text
        {"\0a\r\n"s, {}},
        {" a = b \t\r\n"s, {" a = b \t"}}, // nothing is trimmed
        {"a=b=c\r\n=x\r\nN=1\r\nn=2\r\n"s, {"a=b=c", "=x", "N=1", "n=2"}},
        {"\xE9t\xE9=*.txt\r\n"s, {"\xE9t\xE9=*.txt"}}, // 8-bit text as it is
    };
    for (const TextCase &c : cases) {
        // PrintToString escapes control characters, so a failing case shows its CR, LF and NUL
        // bytes instead of printing them raw.
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        WriteBytes(path_, c.bytes);
        EXPECT_EQ(LoadFilterFile(path_), c.lines);
    }
}

TEST_F(FilterFile, LoadTakesAVeryLongLine)
{
    // The line is 4 + 1048576 bytes long. The short line after it shows that reading goes on
    // correctly once the long one has ended.
    const std::string longLine = "Big=" + std::string(1 << 20, 'x');
    WriteBytes(path_, longLine + "\r\nNext=*");
    EXPECT_EQ(LoadFilterFile(path_), (FilterLines{longLine, "Next=*"}));
}

TEST_F(FilterFile, NoFileIsAnEmptyList)
{
    // The folder exists here but the file does not; on the next line the folder is missing as
    // well. Both give an empty list and no exception.
    EXPECT_TRUE(LoadFilterFile(path_).empty());
    EXPECT_TRUE(LoadFilterFile((folder_ / "absent" / FilterFileName).string()).empty());
    EXPECT_FALSE(ReadFilterFile(path_).Exists);
    fs::create_symlink("nowhere", path_); // a link to nothing is no file either
    EXPECT_FALSE(ReadFilterFile(path_).Exists);
}

TEST_F(FilterFile, AFileThatCannotBeReadThrowsNamingPathAndReason)
{
    // Tests run as root, which reads any file; a link to itself cannot be
    // opened by anyone.
    fs::create_symlink(path_, path_);
    try {
        LoadFilterFile(path_);
        FAIL() << "no error";
    } catch (const FilterFileError &e) {
        // The message must carry both the path and the system's text for the error, since it is
        // what tells a user which file failed and why.
        EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(std::strerror(ELOOP)), std::string::npos) << e.what();
    }
}

TEST_F(FilterFile, ANulByteMarksTheLoadIncomplete)
{
    using namespace std::string_literals;
    // The s suffix keeps the whole literal, NUL included. Reading stops at that byte, so the B and
    // C filters are dropped and Complete turns false, which tells a caller that the file holds
    // more than the lines it got.
    WriteBytes(path_, "A=*.txt\0B=*.jpg\nC=*.bin\n"s);
    TLoadedFilters loaded = ReadFilterFile(path_);
    EXPECT_TRUE(loaded.Exists);
    EXPECT_FALSE(loaded.Complete);
    EXPECT_EQ(loaded.Lines, (FilterLines{"A=*.txt"}));

    WriteBytes(path_, "A=*.txt\r\n");
    loaded = ReadFilterFile(path_);
    EXPECT_TRUE(loaded.Exists);
    EXPECT_TRUE(loaded.Complete);
}

// Nothing but a regular file (or a link to one) is read, and nothing else
// is even opened: a FIFO would hold the read up until a writer came.
TEST_F(FilterFile, AnythingButAFileInItsPlaceIsAReadError)
{
    // One way to put something other than a regular file at the path, with the reason the error
    // must give for it.
    struct TNotAFile {
        const char *what;
        std::function<void(const std::string &)> make;
        std::string reason;
    };
    const TNotAFile cases[] = {
        {"folder", [](const std::string &p) { fs::create_directory(p); }, "it is a folder, not a file"},
        {"FIFO", [](const std::string &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is a named pipe (FIFO), not a file"},
        {"link to a device", [](const std::string &p) { fs::create_symlink("/dev/zero", p); },
         "it is a device, not a file"},
        {"link to itself", [](const std::string &p) { fs::create_symlink(p, p); }, std::strerror(ELOOP)},
    };
    for (const TNotAFile &c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all deletes a link itself and not its target, so clearing the path after the
        // device case leaves /dev/zero alone.
        fs::remove_all(path_);
        c.make(path_);
        try {
            ReadFilterFile(path_);
            ADD_FAILURE() << "no error";
        } catch (const FilterFileError &e) {
            // The whole message is compared, not a part of it, so its wording and the quotes round
            // the path are fixed by this test.
            EXPECT_EQ(std::string(e.what()), "Cannot read the filter file \"" + path_ + "\": " + c.reason);
        }
    }
    fs::remove_all(path_);
    WriteBytes(folder_ / "real.txt", "A=*\r\n");
    // A relative link target is resolved from the folder the link lies in, so this leads to
    // real.txt beside it. A link to a regular file reads like the file.
    fs::create_symlink("real.txt", path_);
    EXPECT_EQ(LoadFilterFile(path_), (FilterLines{"A=*"}));
}

TEST_F(FilterFile, KeepAsBackupMovesWhateverIsThereAside)
{
    const std::string backup = path_ + ".bak";
    // With nothing at the path the call returns quietly and makes no backup, so a caller needs no
    // check of its own first.
    KeepAsBackup(path_); // nothing there
    EXPECT_FALSE(fs::exists(backup));

    WriteBytes(path_, "Old=*\r\n");
    WriteBytes(backup, "Older=*\r\n");
    // Both the file and an older backup exist now. The newer content takes over the .bak name, so
    // one generation is kept and "Older" is gone.
    KeepAsBackup(path_);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(ReadBytes(backup), "Old=*\r\n");

    // A folder takes the place of a file kept earlier, and the other way round.
    fs::create_directory(path_);
    // A file cannot simply be renamed over by a folder, nor an empty folder by a FIFO, so the old
    // backup has to make way first in these two steps.
    KeepAsBackup(path_);
    EXPECT_TRUE(fs::is_directory(backup));
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    KeepAsBackup(path_);
    EXPECT_TRUE(fs::is_fifo(backup));

    // A link is moved, never what it leads to.
    fs::create_symlink("/dev/null", path_);
    KeepAsBackup(path_);
    EXPECT_TRUE(fs::is_symlink(backup));
    // Reading the link back shows that it still leads to the device, so the link was renamed and
    // not followed or copied.
    EXPECT_EQ(fs::read_symlink(backup), "/dev/null");

    // A folder with something in it is not thrown away.
    fs::remove(backup);
    fs::create_directories(fs::path(backup) / "keep");
    fs::create_directory(path_);
    // The backup folder holds "keep", so it may not be removed to make room. The call throws, and
    // both the backup and the thing to be moved stay where they were.
    EXPECT_THROW(KeepAsBackup(path_), FilterFileError);
    EXPECT_TRUE(fs::is_directory(fs::path(backup) / "keep"));
    EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(FilterFile, SavingToAFifoWithoutAReaderFailsAtOnce)
{
    // A plain open for writing on a FIFO waits until a reader comes. A save that did so would hang
    // this test instead of failing it; the FIFO must also survive.
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    EXPECT_THROW(SaveFilterFile(path_, {"A=*"}), FilterFileError);
    EXPECT_TRUE(fs::is_fifo(path_));
}

TEST_F(FilterFile, SaveWritesEveryLineWithCrLf)
{
    // The old text is longer than the new one, so a save that overwrote from the start without
    // cutting the file would leave a tail of it behind.
    WriteBytes(path_, "Some much longer old content that must go entirely\r\n");
    SaveFilterFile(path_, {"Images=*.jpg;*.gif", "Music=*.mp3"});
    EXPECT_EQ(ReadBytes(path_), "Images=*.jpg;*.gif\r\nMusic=*.mp3\r\n");

    // An empty list is saved as a file of zero bytes, not by removing the file. Having an empty
    // file and having none are different states for a reader.
    SaveFilterFile(path_, {});
    EXPECT_TRUE(fs::exists(path_));
    EXPECT_EQ(fs::file_size(path_), 0u);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FilterFile, SavedLinesLoadAsTheyWere)
{
    // Covers lines a parser might be tempted to tidy up: an empty one, a bare "=", one without
    // "=", bytes that are not UTF-8, outer spaces and a name used twice.
    const FilterLines lines = {"Images=*.jpg;*.gif", "", "=", "a=b=c", "no equals",
                               "\xE9t\xE9=*.txt", "  spaced = out  ", "Images=again"};
    SaveFilterFile(path_, lines);
    EXPECT_EQ(LoadFilterFile(path_), lines);
}

TEST_F(FilterFile, SaveKeepsModeAndWritesThroughALink)
{
    const fs::path real = folder_ / "elsewhere.txt";
    WriteBytes(real, "Old=*\r\n");
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a save that
    // replaced the file without copying its mode would show up.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, path_);

    SaveFilterFile(path_, {"New=*.new"});

    // The link must still be a link after the save. Renaming a new file over path_ would replace
    // the link and leave the real file with its old text.
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(ReadBytes(real), "New=*.new\r\n");
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Stands in for a full disk: writes past a few bytes fail with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Passing the limit raises SIGXFSZ, whose default action ends the process. With the signal
        // ignored, the write returns EFBIG instead.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int);
};

TEST_F(FilterFile, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const std::string oldText = "Old=*.old\r\n";
    // The first line alone is 204 bytes, well past the limit of 64 used below, while the old text
    // is 11 bytes. The failure therefore comes while the new text is being written.
    const FilterLines newLines = {"New=" + std::string(200, 'n'), "More=*.more"};

    // Disk full while writing the new text.
    WriteBytes(path_, oldText);
    {
        // The limit holds for the whole process, so the scope ends right after the save and the
        // later steps can write files freely again.
        const FileSizeLimit limit(64);
        EXPECT_THROW(
            {
                try {
                    SaveFilterFile(path_, newLines);
                } catch (const FilterFileError &e) {
                    EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
                    EXPECT_NE(std::string(e.what()).find(std::strerror(EFBIG)), std::string::npos)
                        << e.what();
                    // The inner handler checks the message and throws on, so that EXPECT_THROW
                    // still sees the exception and its type. Without this a save that threw would
                    // count as one that did not.
                    throw;
                }
            },
            FilterFileError);
    }
    EXPECT_EQ(ReadBytes(path_), oldText);
    EXPECT_TRUE(Leftovers().empty()) << ::testing::PrintToString(Leftovers());

    // A folder where the file should be.
    fs::remove(path_);
    fs::create_directory(path_);
    // The folder has content, so neither a rename over it nor a plain removal can succeed, and
    // "keep" shows that nothing was deleted on the way.
    fs::create_directory(fs::path(path_) / "keep");
    EXPECT_THROW(SaveFilterFile(path_, newLines), FilterFileError);
    EXPECT_TRUE(fs::is_directory(fs::path(path_) / "keep"));
    EXPECT_TRUE(Leftovers().empty()) << ::testing::PrintToString(Leftovers());

    // A folder that does not exist.
    const std::string nowhere = FilterFilePath((folder_ / "absent").string());
    // Saving does not make missing folders. The check after it makes sure that the failed attempt
    // did not create one.
    EXPECT_THROW(SaveFilterFile(nowhere, newLines), FilterFileError);
    EXPECT_FALSE(fs::exists(folder_ / "absent"));
}

TEST(FilterFilePath, IsTheFileNameInTheGivenFolder)
{
    EXPECT_EQ(FilterFilePath("/opt/dirspan"), "/opt/dirspan/DirspanFilters.txt");
    // A slash at the end of the folder must not be doubled, and for the root folder the single
    // slash is kept.
    EXPECT_EQ(FilterFilePath("/opt/dirspan/"), "/opt/dirspan/DirspanFilters.txt");
    EXPECT_EQ(FilterFilePath("/"), "/DirspanFilters.txt");
    // The test program itself lies in the executable's folder.
    EXPECT_TRUE(fs::exists(fs::path(ExecutableFolder()) / "filterset_tests"));
}

} // namespace
