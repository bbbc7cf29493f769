// Showing folders: over the file manager's interface on a session bus of
// the test's own, with a stand-in file manager in this process that records
// what it is asked; and, where none answers there, through a handler of
// folders from the desktop's lists that is never Dirspan. Nothing here starts
// a file manager: handlers' commands are recorded, not run.
#include "FileManagerBus.h"
#include "FolderHandlers.h"
#include "FolderShower.h"
#include "TempTree.h"
#include "UrlOpener.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

namespace {

// What a file manager on the bus was asked: the method and its URIs.
using TCall = std::pair<QString, QStringList>;

// Q_CLASSINFO sets the interface name under which the slots are exported, and their parameters, a
// string list and a string, give the D-Bus signature callers must match. The slots run on the
// thread this object was moved to while the test reads from its own, so each access to calls_
// takes the lock.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Returns a copy made under the lock, so the test can compare it while the other thread is
    // free to append.
    std::vector<TCall> Calls()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return calls_;
    }

public Q_SLOTS:
    void ShowFolders(const QStringList &uris, const QString &) { Record("ShowFolders", uris); }
    void ShowItems(const QStringList &uris, const QString &) { Record("ShowItems", uris); }
    void ShowItemProperties(const QStringList &uris, const QString &) { Record("ShowItemProperties", uris); }

private:
    // Runs inside the slot, before QtDBus sends the reply, so a caller that has waited for its
    // answer finds the call already recorded.
    void Record(const QString &method, const QStringList &uris)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        calls_.emplace_back(method, uris);
    }
    std::mutex lock_;
    std::vector<TCall> calls_;
};

// A bus daemon of the test's own that starts no services: a name no one
// owns stays unowned, so no real file manager can be started by a call.
class PrivateBus {
public:
    // Does not throw on failure: the reason is left in why_, and a test must look at Why() before
    // it calls Connect(). Without a daemon installed the process is never started and address_
    // stays empty.
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) {
            why_ = "no dbus-daemon here (Debian package dbus-daemon)";
            return;
        }
        const std::string config = folder_.Path("bus.conf");
        // The socket is made in the temporary folder, which goes away with this object. The
        // configuration names no service folder, so the daemon has nothing it could start, and the
        // policy lets any connection own any name and send to any other.
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:dir="
                              << folder_.Root()
                              << "</listen><auth>EXTERNAL</auth>"
                                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // With --nofork the daemon stays this QProcess's own child, so the destructor can kill it;
        // --print-address makes it write its address as a line on standard output.
        process_.start(daemon, {"--config-file=" + QString::fromStdString(config), "--nofork", "--print-address"});
        // Waits for a full line or for the daemon's end. A wait that runs out after 1000 ms just
        // goes round again, so a slow start is no failure; a daemon that exits early leaves no
        // line, and the empty address below is taken as the sign of that.
        while (process_.state() != QProcess::NotRunning && !process_.canReadLine())
            process_.waitForReadyRead(1000);
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
        if (address_.isEmpty())
            why_ = "dbus-daemon did not start: " + process_.readAllStandardError().toStdString();
    }
    ~PrivateBus()
    {
        // Qt keeps named connections in a list for the whole process until they are disconnected
        // by name. They are dropped while the daemon is still there to talk to.
        for (const QString &name : names_)
            QDBusConnection::disconnectFromBus(name);
        if (process_.state() != QProcess::NotRunning) {
            // The wait makes sure the process has ended before process_ and then the folder with
            // its socket are destroyed.
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Empty when the daemon runs and has given its address; otherwise the text for the skip
    // message.
    const std::string &Why() const { return why_; }

    QDBusConnection Connect()
    {
        // connectToBus hands back the existing connection when a name is already in use, so each
        // call needs a new one: "folder-shower-test-1", then "-2". The counter is static because
        // the names must differ between PrivateBus objects too.
        static std::atomic<int> count{0};
        const QString name = QString("folder-shower-test-%1").arg(++count);
        names_.push_back(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    // First among the members, so it is destroyed last, after the process that uses its files.
    TempTree folder_;
    QProcess process_;
    QString address_;
    std::string why_;
    std::vector<QString> names_;
};

// A file manager on the bus, answering from a thread of its own: the caller
// waits for its answer without an event loop.
class FileManagerOnBus {
public:
    // OwningTheNameOnly claims the service name but registers no object, so a call finds an owner
    // and gets an error back, a different failure from a name no one owns.
    enum TWhat { Serving, OwningTheNameOnly };

    FileManagerOnBus(PrivateBus &bus, TWhat what) : connection_(bus.Connect())
    {
        // QtDBus delivers a call in the thread its object lives in. Left in the test's thread, the
        // object could not answer, as that thread is blocked waiting for the reply; thread_ runs
        // an event loop of its own for this.
        manager_.moveToThread(&thread_);
        thread_.start();
        if (what == Serving) {
            EXPECT_TRUE(connection_.registerObject(FileManagerPath, &manager_, QDBusConnection::ExportAllSlots));
        }
        // The name is claimed last, so that whoever sees it owned can already reach the object.
        EXPECT_TRUE(connection_.registerService(FileManagerService));
    }
    ~FileManagerOnBus()
    {
        // The reverse of the constructor: no new calls come in once the name and object are
        // withdrawn, and the thread has ended before thread_ and manager_ are destroyed.
        // Destroying a QThread that still runs would abort the program.
        connection_.unregisterService(FileManagerService);
        connection_.unregisterObject(FileManagerPath);
        thread_.quit();
        thread_.wait();
    }

    std::vector<TCall> Calls() { return manager_.Calls(); }

private:
    QDBusConnection connection_;
    FakeFileManager manager_;
    QThread thread_;
};

// A folder of XDG places with desktop entries and mimeapps lists, and a
// folder of programs put first on $PATH for as long.
class Desktop {
public:
    // The temporary bin folder goes in front of the former $PATH, so a stub made by Program() wins
    // over an installed program of the same name. The former value is saved before the change.
    Desktop() : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        places.ConfigHome = tree_.Path("config");
        places.DataHome = tree_.Path("data");
        places.DataDirs = {tree_.Path("system")};
        tree_.Folder("config");
        tree_.Folder("data/applications");
        tree_.Folder("system/applications");
        tree_.Folder("bin");
        ::setenv("PATH", (tree_.Path("bin") + ":" + oldPath_).c_str(), 1);
    }
    // $PATH belongs to the whole process; putting it back keeps one case's stubs from being found
    // in the next.
    ~Desktop() { ::setenv("PATH", oldPath_.c_str(), 1); }

    // Gives an entry's Exec line a program that can be found. The stream is a temporary, closed at
    // the end of its statement, so the script is complete before it is made executable.
    std::string Program(const std::string &name) const
    {
        const std::string path = tree_.Path("bin/" + name);
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // Writes an entry that declares folders as its type, into the system-wide place; the ID serves
    // as both file name and Name. Lines in extra follow the MimeType line and so still belong to
    // the same group.
    void Entry(const std::string &id, const std::string &exec, const std::string &extra = "") const
    {
        std::ofstream(tree_.Path("system/applications/" + id))
            << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << exec
            << "\nMimeType=inode/directory;\n"
            << extra;
    }
    // Replaces the whole list in the config folder, so a second call does not add to the first.
    void MimeApps(const std::string &text) const { std::ofstream(tree_.Path("config/mimeapps.list")) << text; }

    TXdgPlaces places;

private:
    TempTree tree_;
    std::string oldPath_;
};

// The package's own desktop entry, as installed.
void InstallDirspanEntry(const Desktop &desktop, const std::string &systemApplications)
{
    // The real entry is copied rather than imitated, so a change to it is tested here as well. A
    // failed ASSERT leaves only this function: the failure is recorded, but the calling test runs
    // on.
    std::ifstream in(DIRSPAN_DESKTOP_ENTRY, std::ios::binary);
    ASSERT_TRUE(in) << DIRSPAN_DESKTOP_ENTRY;
    std::ofstream(systemApplications + "/org.dirspan.Dirspan.desktop") << in.rdbuf();
    // Puts a dirspan program on $PATH, so that Dirspan is not passed over merely because it looks
    // uninstalled.
    desktop.Program("dirspan");
}

TEST(FolderShower, TheFileManagerOnTheBusIsAskedWithTheBytesOfTheName)
{
    PrivateBus bus;
    if (!bus.Why().empty())
        GTEST_SKIP() << bus.Why();
    // Declared after bus, so its name and object are withdrawn while the daemon still runs.
    FileManagerOnBus manager(bus, FileManagerOnBus::Serving);
    // A connection apart from the manager's, so the calls go through the daemon as they would
    // between two programs.
    const QDBusConnection client = bus.Connect();
    ASSERT_TRUE(client.isConnected());

    // Latin-1 and stray bytes, a blank, "%" and "#", which a URI must not
    // take as they are.
    const std::string folder = "/tmp/caf\xE9 50%/bad-\xFF\xFE #1";
    EXPECT_TRUE(ShowOverFileManagerBus(client, TShowKind::Folder, folder));
    EXPECT_TRUE(ShowOverFileManagerBus(client, TShowKind::Item, folder + "/f\xC3\xA9.txt"));
    // Each byte outside the plain set is escaped on its own, with no decoding: E9 becomes %E9, the
    // blank %20, "%" %25 and "#" %23, while "/" stays. The item is passed as its own URI to
    // ShowItems, not as its folder.
    const std::vector<TCall> expected{
        {"ShowFolders", {"file:///tmp/caf%E9%2050%25/bad-%FF%FE%20%231"}},
        {"ShowItems", {"file:///tmp/caf%E9%2050%25/bad-%FF%FE%20%231/f%C3%A9.txt"}},
    };
    EXPECT_EQ(manager.Calls(), expected);
}

TEST(FolderShower, WithoutAnAnswerOnTheBusAHandlerThatIsNotDirspanShowsTheFolder)
{
    PrivateBus bus;
    if (!bus.Why().empty())
        GTEST_SKIP() << bus.Why();
    Desktop desktop;
    InstallDirspanEntry(desktop, desktop.places.DataDirs[0] + "/applications");
    desktop.Program("files");
    desktop.Entry("org.example.Files.desktop", "files --new-window %U");
    // Dirspan first, as the desktop has it where Dirspan was made the
    // default for folders, or was the first installed that declares them.
    desktop.MimeApps("[Default Applications]\ninode/directory=org.dirspan.Dirspan.desktop;org.example.Files.desktop;\n");

    const std::string folder = "/tmp/a b/c\xFF";
    const QDBusConnection client = bus.Connect();
    // Both ways for the bus to fail must end in the same fallback, so the two passes share one
    // expectation.
    for (const auto what : {0, 1}) {
        SCOPED_TRACE(what == 0 ? "no one owns the name" : "its owner does not serve the interface");
        // Lives for one pass only; in the first it stays empty and the name has no owner.
        std::optional<FileManagerOnBus> silent;
        if (what == 1)
            silent.emplace(bus, FileManagerOnBus::OwningTheNameOnly);
        std::vector<std::vector<std::string>> started;
        // Answering true stands for a program that started, and that is what ShowThroughDesktop
        // then reports.
        const CommandStarter record = [&](const std::vector<std::string> &command) {
            started.push_back(command);
            return true;
        };
        EXPECT_TRUE(ShowThroughDesktop(client, desktop.places, record, TShowKind::Folder, folder));
        // An item's folder is shown, as a handler cannot select the item.
        EXPECT_TRUE(ShowThroughDesktop(client, desktop.places, record, TShowKind::Item, folder + "/x.txt"));
        // Both calls give the same command: the item "/tmp/a b/c\xFF/x.txt" is cut back to its
        // folder. %U turns into a file URI, with the blank as %20 and the byte FF as %FF.
        const std::vector<std::vector<std::string>> expected{
            {"files", "--new-window", "file:///tmp/a%20b/c%FF"},
            {"files", "--new-window", "file:///tmp/a%20b/c%FF"},
        };
        EXPECT_EQ(started, expected);
    }
}

TEST(FolderShower, DirspanIsNeverTheHandlerOfFolders)
{
    struct TCase {
        const char *what;
        std::string mimeApps;
        std::vector<std::pair<std::string, std::string>> entries; // ID, Exec
        std::vector<std::string> handlers;
    };
    // Dirspan's own entry is installed in each case, besides those listed. The copy
    // "my-dirspan.desktop" has a foreign ID, so only its command can give it away. In the last
    // case each entry drops out for its own reason: the association is removed, the program is not
    // on $PATH, or the Exec line has no place for a folder.
    const std::vector<TCase> cases{
        {"the default lists Dirspan first",
         "[Default Applications]\ninode/directory=org.dirspan.Dirspan.desktop;org.example.Files.desktop;\n",
         {{"org.example.Files.desktop", "files %U"}},
         {"org.example.Files.desktop"}},
        {"Dirspan is the only default; another entry declares folders",
         "[Default Applications]\ninode/directory=org.dirspan.Dirspan.desktop;\n",
         {{"org.example.Files.desktop", "files %U"}},
         {"org.example.Files.desktop"}},
        {"a copy of Dirspan's entry under a name of its own",
         "[Added Associations]\ninode/directory=my-dirspan.desktop;org.example.Files.desktop;\n",
         {{"my-dirspan.desktop", "dirspan %f"}, {"org.example.Files.desktop", "files %U"}},
         {"org.example.Files.desktop"}},
        {"Dirspan alone", "", {}, {}},
        {"a removed association, a program not installed, one that takes no folder",
         "[Removed Associations]\ninode/directory=org.example.Files.desktop;\n",
         {{"org.example.Files.desktop", "files %U"}, {"gone.desktop", "not-installed %f"}, {"bare.desktop", "files"}},
         {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, so entries and lists of one case cannot show up in the next.
        Desktop desktop;
        InstallDirspanEntry(desktop, desktop.places.DataDirs[0] + "/applications");
        desktop.Program("files");
        for (const auto &[id, exec] : c.entries)
            desktop.Entry(id, exec);
        desktop.MimeApps(c.mimeApps);
        std::vector<std::string> ids;
        for (const TFolderHandler &handler : FolderHandlers(desktop.places))
            ids.push_back(handler.Id);
        // Compares the whole list, so an extra handler fails the case just as a missing one does.
        EXPECT_EQ(ids, c.handlers);
        bool started = false;
        // The result and the starter must agree: with no handler left the answer is false and
        // nothing is started.
        EXPECT_EQ(ShowWithFolderHandler("/tmp", desktop.places,
                                        [&](const std::vector<std::string> &) { return started = true; }),
                  !c.handlers.empty());
        EXPECT_EQ(started, !c.handlers.empty());
    }
}

TEST(FolderShower, ExecLinesBecomeCommandsWithoutAShell)
{
    const std::string path = "/tmp/a b/\xFF";
    // %u and %U give a file URI, %f and %F the path's raw bytes; %i becomes two arguments,
    // "--icon" and the icon's name. The codes %d, %D, %n, %N, %v and %m vanish without leaving an
    // argument, whereas a quoted "" stays as an empty one. An unclosed quote makes the whole
    // command empty, and a line without a file code, such as the one ending in "100%%", gets no
    // path added.
    const struct {
        const char *exec;
        std::vector<std::string> command;
    } cases[] = {
        {"fm %U", {"fm", "file:///tmp/a%20b/%FF"}},
        {"\"/opt/my fm/fm\" --new-window %f", {"/opt/my fm/fm", "--new-window", path}},
        {"fm \"say \\\"hi\\\" \\$HOME \\\\ `x`\" 100%%", {"fm", "say \"hi\" $HOME \\ `x`", "100%"}},
        {"fm %i --name=%c %k %F", {"fm", "--icon", "folder", "--name=Files", "/e.desktop", path}},
        {"fm %d %D %n %N %v %m %u", {"fm", "file:///tmp/a%20b/%FF"}},
        {"fm \"\" %f", {"fm", "", path}},
        {"fm \"unclosed %f", {}},
        {"fm; rm -rf ~ %f", {"fm;", "rm", "-rf", "~", path}}, // nothing is a shell's
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exec);
        // After the path come the values for %c, %i and %k, in that order.
        EXPECT_EQ(ExecCommand(c.exec, path, "Files", "folder", "/e.desktop"), c.command);
    }
}

TEST(FolderShower, AnOpenerStandingInForTheDesktopSeesTheFoldersShown)
{
    std::vector<QUrl> opened;
    {
        // With a URL opener standing in, folders go to it as file URLs, and an item is shown by
        // opening its folder.
        ScopedUrlOpener recorder([&](const QUrl &url) { opened.push_back(url); });
        EXPECT_TRUE(ShowFolder("/tmp/x y"));
        EXPECT_TRUE(ShowItem("/tmp/x y/f.txt"));
        std::vector<std::pair<TShowKind, std::string>> shown;
        {
            // A folder shower set inside the opener's scope comes first: it gets the kind and the
            // plain path, and its false is passed back as ShowItem's result.
            ScopedFolderShower inner([&](TShowKind kind, const std::string &path) {
                shown.emplace_back(kind, path);
                return false;
            });
            EXPECT_FALSE(ShowItem("/tmp/z"));
        }
        EXPECT_EQ(shown, (std::vector<std::pair<TShowKind, std::string>>{{TShowKind::Item, "/tmp/z"}}));
    }
    // Two entries only: the file was cut back to its folder, and "/tmp/z" went to the inner shower
    // without reaching the opener.
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl::fromLocalFile("/tmp/x y"), QUrl::fromLocalFile("/tmp/x y")}));
}

} // namespace

#include "FolderShowerTest.moc"
