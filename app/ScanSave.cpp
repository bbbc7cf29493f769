// Save Scan…: the working folder's subtree written as a scan, from the disk
// or from the scan shown, put in its place only when whole.
#include "WindowScanCommands.h"

#include "FolderScanner.h"

#include "DisplayText.h"
#include "HostName.h"
#include "RoutineTrail.h"
#include "ScanExport.h"
#include "TDirspanApplication.h"
#include "ScanSession.h"
#include "ScanWriter.h"
#include "NumberTexts.h"
#include "Version.h"

#include <QDir>
#include <QMessageBox>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Counts what a scan being written holds, and knows the folder it is in.
class TWriteProgress : public TScanSink {
public:
    void BeginFolder(const TScanEntry &folder) override
    {
        lengths_.push_back(path_.size());
        if (!lengths_.empty() && lengths_.size() > 1 && path_ != "/")
            path_ += '/';
        path_.append(folder.Name);
        ++Folders;
    }
    void File(const TScanEntry &file) override
    {
        ++Files;
        Bytes += file.ASize;
    }
    void EndFolder() override
    {
        path_.resize(lengths_.back());
        lengths_.pop_back();
    }
    const std::string &Folder() const { return path_; }

    std::int64_t Files = 0, Folders = 0;
    Size Bytes = 0;

private:
    std::string path_;
    std::vector<std::size_t> lengths_;
};

} // namespace

void TWindowScanCommands::SaveScanClick()
{
    Trail::Set("SaveScanClick");
    const std::string &WorkingPath = w_.WorkingFolder();
    if (WorkingPath.empty() || !w_.Allows(TRunCommand::SaveScan))
        return;
    std::string name = WorkingPath == "/" ? std::string("root") : WorkingPath.substr(WorkingPath.rfind('/') + 1);
    const QString home = QDir::homePath();
    const std::string suggested = home.toLocal8Bit().toStdString() + '/' + name + ".json";
    const std::string file = choose_(true, suggested);
    if (!file.empty())
        SaveScan(file);
}

void TWindowScanCommands::SaveScan(const std::string &file)
{
    Trail::Set("SaveScan");
    if (!w_.Allows(TRunCommand::SaveScan))
        return;
    const std::string folder = w_.WorkingFolder();
    TScanSession *const scan = session_.get();
    const TFolderScanner &scanner = w_.Scanner();
    QString problem;
    TWriteProgress progress;
    // Written beside its place and put there only when whole: a half scan
    // must never pass for a whole one, nor a failed save spoil an older file.
    std::string temporary = file + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        problem = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        ::fchmod(fd, 0644);
        bool whole = false;
        const QString saving = QCoreApplication::translate("TfrmDirspan", "Saving %1").arg(DisplayText(folder));
        const bool finished = w_.WhileBusy(TRunState::SavingScan, saving, [&](const TWindowPort::TBusyTick &tick) {
            const auto keepGoing = [&] {
                return tick(QCoreApplication::translate("TfrmDirspan", "%1 files · %2")
                                .arg(CountText(progress.Files), SizeText(progress.Bytes)),
                            DisplayText(progress.Folder()));
            };
            try {
                if (scan) {
                    // Part of a scan saved on its own keeps where and when it was taken.
                    const TScanTree &tree = scan->Tree();
                    TScanWriter writer(fd, "dirspan", DIRSPAN_VERSION, tree.Timestamp, tree.Host);
                    scan->Feed(folder, writer);
                    writer.Finish();
                    whole = true;
                } else {
                    TScanWriter writer(fd, "dirspan", DIRSPAN_VERSION, static_cast<std::int64_t>(std::time(nullptr)),
                                       ThisHostName());
                    TScanExportOptions walk;
                    walk.ShouldStop = [&] { return !keepGoing(); };
                    // As the window counts: other file systems left out when it stays on one.
                    walk.OneFileSystem = scanner.OneFileSystem;
                    walk.StallTimeout = scanner.StallTimeout;
                    if (ExportScan(folder, writer, &progress, walk)) {
                        writer.Finish();
                        whole = true;
                    }
                }
            } catch (const std::system_error &e) {
                problem = QString::fromLocal8Bit(std::strerror(e.code().value()));
            } catch (const std::exception &e) {
                problem = DisplayText(e.what());
            }
        });
        if (::close(fd) != 0 && problem.isEmpty() && whole)
            problem = QString::fromLocal8Bit(std::strerror(errno));
        if (whole && finished && problem.isEmpty() && ::rename(temporary.c_str(), file.c_str()) != 0)
            problem = QString::fromLocal8Bit(std::strerror(errno));
        if (!(whole && finished && problem.isEmpty())) {
            ::unlink(temporary.c_str());
            if (problem.isEmpty())
                return; // cancelled: nothing written
        }
    }
    if (!problem.isEmpty()) {
        ShowMessage("ScanErrorMessage", true,
                    QCoreApplication::translate("TfrmDirspan", "The scan could not be saved."),
                    DisplayText(file) + '\n' + problem);
        return;
    }
    ShowMessage("ScanSavedMessage", false, QCoreApplication::translate("TfrmDirspan", "The scan was saved."),
                DisplayText(file));
}
