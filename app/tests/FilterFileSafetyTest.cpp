// Filter files that a load cannot take in whole: what the window leaves on
// disk, with and without an edit, and that none of them holds it up.
#include "MainWindowFixture.h"

#include "AsNobody.h"
#include "EditFileFilters.h"
#include "FilterFile.h"
#include "ValueListEditor.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// What a path holds, in one line: "absent", "folder", "fifo", "socket",
// "device", "file:BYTES" ("unreadable file:BYTES" when its owner may not
// read it), "link:TARGET", followed by " -> " and what the link leads to.
std::string Describe(const std::string &path)
{
    // Starts with lstat() so that a link is seen as a link. If stat() then fails, as for a link to
    // itself, the result ends after the link's target.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "absent";
    std::string prefix;
    if (S_ISLNK(st.st_mode)) {
        std::error_code error;
        prefix = "link:" + fs::read_symlink(path).string();
        if (::stat(path.c_str(), &st) != 0)
            return prefix;
        prefix += " -> ";
    }
    if (S_ISDIR(st.st_mode))
        return prefix + "folder";
    if (S_ISFIFO(st.st_mode))
        return prefix + "fifo";
    if (S_ISSOCK(st.st_mode))
        return prefix + "socket";
    if (!S_ISREG(st.st_mode))
        return prefix + "device";
    // Grants the owner read access just long enough to read the bytes, then puts the former mode
    // back, so that describing a file does not change what a later step finds.
    if ((st.st_mode & S_IRUSR) == 0) {
        ::chmod(path.c_str(), st.st_mode | S_IRUSR);
        const std::string bytes = ReadFile(path);
        ::chmod(path.c_str(), st.st_mode & 07777);
        return prefix + "unreadable file:" + bytes;
    }
    return prefix + "file:" + ReadFile(path);
}

void MakeSocket(const std::string &path)
{
    // Binding creates the socket's entry in the file system, and that entry remains after the
    // descriptor is closed.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Strictly shorter than the field, so that the zero-initialised address keeps a terminating
    // NUL after the copied path.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}

// Bytes of every value, a NUL among them, the same on every run.
std::string RandomBytes()
{
    // The standard fixes this generator's sequence for a given seed, so the bytes do not depend on
    // the library in use.
    std::minstd_rand random(11);
    std::string bytes;
    for (int i = 0; i < 600; ++i)
        bytes += static_cast<char>(random() & 0xFF);
    // Guarantees the NUL whatever the generator delivered.
    bytes[300] = '\0';
    return bytes;
}

// One way the filter file can be spoilt, with the expected result of two separate runs: start and
// close, and start, edit and close. The three expected states use the notation of Describe().
struct THostileFile {
    const char *name;
    std::function<void(const std::string &path)> make;
    FilterSet::FilterLines shown;  // the list the window starts with
    bool reported;                 // the load is reported in the error dialog
    std::string afterPlainClose;   // the file after start and close
    std::string afterEdit;         // the file after start, edit, OK, close
    std::string backupAfterEdit;   // DirspanFilters.txt.bak then
};

// The usual result of an edit: a new regular file with CR LF line ends in place of what could not
// be taken in whole. Cases that keep their own line ends or their link spell out another result.
const std::string kEdited = "file:Edited=*.new\r\n";

std::vector<THostileFile> HostileFiles()
{
    // The lambda below copies these bytes, because it is called after this function has returned.
    const std::string random = RandomBytes();
    return {
        {"NUL byte", [](const std::string &p) { WriteFile(p, "A=*.txt\0B=*.jpg\nC=*.bin\n"s); },
         {"A=*.txt"}, false, "file:A=*.txt\0B=*.jpg\nC=*.bin\n"s, kEdited, "file:A=*.txt\0B=*.jpg\nC=*.bin\n"s},
        {"random bytes", [random](const std::string &p) { WriteFile(p, random); },
         FilterSet::ParseFilterText(random), false, "file:" + random, kEdited, "file:" + random},
        {"FIFO", [](const std::string &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         {}, true, "fifo", kEdited, "fifo"},
        {"socket", [](const std::string &p) { MakeSocket(p); }, {}, true, "socket", kEdited, "socket"},
        {"link to a device", [](const std::string &p) { fs::create_symlink("/dev/null", p); },
         {}, true, "link:/dev/null -> device", kEdited, "link:/dev/null -> device"},
        {"folder", [](const std::string &p) { fs::create_directory(p); }, {}, true, "folder", kEdited, "folder"},
        {"link to itself", [](const std::string &p) { fs::create_symlink("DirspanFilters.txt", p); },
         {}, true, "link:DirspanFilters.txt", kEdited, "link:DirspanFilters.txt -> " + kEdited},
        // Loaded whole: a close without edits leaves the file as it is, an
        // edit is written with the file's own line ends.
        {"CR-only line ends", [](const std::string &p) { WriteFile(p, "A=*.txt\rB=*.jpg\r"); },
         {"A=*.txt", "B=*.jpg"}, false, "file:A=*.txt\rB=*.jpg\r", "file:Edited=*.new\r", "absent"},
        {"link to a file",
         [](const std::string &p) {
             // The target lies in the same folder as the link, so the relative name resolves. An
             // edit must write through to it and leave the link in place.
             WriteFile(fs::path(p).replace_filename("real.txt"), "A=*.txt\n");
             fs::create_symlink("real.txt", p);
         },
         {"A=*.txt"}, false, "link:real.txt -> file:A=*.txt\n", "link:real.txt -> file:Edited=*.new\n", "absent"},
    };
}

class FilterFileSafetyTest : public MainWindowTest {
protected:
    // Runs one case twice from a clean start, without and with an edit. The window has to close
    // both times, and closing must not add a report.
    void Check(const THostileFile &c)
    {
        const std::string file = tree.Path("config/DirspanFilters.txt");
        for (const bool edit : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (edit ? ", edited" : ", not edited"));
            for (const char *leftover : {"DirspanFilters.txt", "DirspanFilters.txt.bak", "real.txt"}) {
                const std::string path = tree.Path("config/") + leftover;
                // access() follows links and so fails for a link to itself; the second test
                // catches that one. remove() deletes a link and not its target.
                if (::access(path.c_str(), F_OK) == 0 || fs::is_symlink(path))
                    fs::remove(path);
            }
            reports.clear();
            // The obstacle must be in place before the window opens, because loading happens at
            // the start.
            c.make(file);

            auto w = Open();
            if (c.reported) {
                // The report can arrive after Open() has returned, so it is awaited. The exact
                // count is checked below for both kinds of case.
                EXPECT_TRUE(WaitFor([&] { return reports.size() == 1u; }));
                if (!reports.empty()) {
                    EXPECT_NE(reports[0].find("\r\nFormCreate\r\n"), std::string::npos) << reports[0];
                }
            }
            EXPECT_EQ(reports.size(), c.reported ? 1u : 0u);
            EXPECT_EQ(w->Filters, c.shown);
            if (edit)
                EditInTheEditor(*w, {"Edited=*.new"});
            EXPECT_TRUE(w->close()) << "the window did not close";
            EXPECT_EQ(reports.size(), c.reported ? 1u : 0u);
            // Printed form makes NUL and other unprintable bytes readable in a failure message.
            EXPECT_EQ(::testing::PrintToString(Describe(file)),
                      ::testing::PrintToString(edit ? c.afterEdit : c.afterPlainClose));
            EXPECT_EQ(::testing::PrintToString(Describe(file + ".bak")),
                      ::testing::PrintToString(edit ? c.backupAfterEdit : "absent"s));
        }
    }

    // Replaces the whole list in the modal editor and accepts it. The flag is set last, so it
    // stays false if the editor was not found.
    static void EditInTheEditor(TfrmDirspan &w, const FilterSet::FilterLines &lines)
    {
        bool edited = false;
        QTimer::singleShot(0, [&] {
            auto *editor = qobject_cast<TfrmEditFileFilters *>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editor->ValueListEditor1->SetStrings(lines);
            QTest::mouseClick(editor->btnOK, Qt::LeftButton);
            edited = true;
        });
        QTest::mouseClick(w.tbtnFileFilter, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_TRUE(edited);
        EXPECT_EQ(w.Filters, lines);
    }
};

TEST_F(FilterFileSafetyTest, WhatALoadLostStaysOnDisk)
{
    for (const THostileFile &c : HostileFiles())
        Check(c);
}

TEST_F(FilterFileSafetyTest, AnUnreadableFileStaysOnDisk)
{
    DIRSPAN_RUN_AS_NOBODY();
    // File permissions do not stop root from reading, so under that user the load would succeed
    // and the case would test nothing.
    ASSERT_NE(::geteuid(), 0u) << "root reads every file";
    Check({"unreadable", [](const std::string &p) {
               WriteFile(p, "A=*.txt\r\n");
               // Permissions are taken away after writing. The edit must still be able to set the
               // file aside as the backup, with its content and its missing read permission
               // unchanged.
               fs::permissions(p, fs::perms::none);
           },
           {}, true, "unreadable file:A=*.txt\r\n", kEdited, "unreadable file:A=*.txt\r\n"});
}

} // namespace
