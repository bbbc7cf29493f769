// Save Scan…: the working folder's subtree written as a scan, from the disk
// or from the scan shown, put in its place only when whole.
#include "MainWindow.h"

#include "DisplayText.h"
#include "HostName.h"
#include "RoutineTrail.h"
#include "ScanExport.h"
#include "ScanSession.h"
#include "ScanWriter.h"
#include "SizeText.h"
#include "Version.h"

#include <QDir>
#include <QLocale>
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

QString SizeText(Size bytes)
{
    return DisplayText(ChooseBestSizeScale(static_cast<long double>(bytes)));
}

QString Number(std::int64_t n)
{
    return QLocale().toString(static_cast<qlonglong>(n));
}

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

void TfrmDirspan::SaveScanClick()
{
    Trail::Set("SaveScanClick");
    if (WorkingPath.empty() || !Allows(TCommand::SaveScan))
        return;
    std::string name = WorkingPath == "/" ? std::string("root") : WorkingPath.substr(WorkingPath.rfind('/') + 1);
    const QString home = QDir::homePath();
    const std::string suggested = home.toLocal8Bit().toStdString() + '/' + name + ".json";
    const std::string file = ChooseScanFile(true, suggested);
    if (!file.empty())
        SaveScan(file);
}

void TfrmDirspan::SaveScan(const std::string &file)
{
    Trail::Set("SaveScan");
    if (!Allows(TCommand::SaveScan))
        return;
    const std::string folder = WorkingPath;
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
        const bool finished = WhileBusy(TRunState::SavingScan, tr("Saving %1").arg(DisplayText(folder)), [&](const TBusyTick &tick) {
            const auto keepGoing = [&] {
                return tick(tr("%1 files · %2").arg(Number(progress.Files), SizeText(progress.Bytes)),
                            DisplayText(progress.Folder()));
            };
            try {
                if (Scan) {
                    // Part of a scan saved on its own keeps where and when it was taken.
                    const TScanTree &tree = Scan->Tree();
                    TScanWriter writer(fd, "dirspan", DIRSPAN_VERSION, tree.Timestamp, tree.Host);
                    Scan->Feed(folder, writer);
                    writer.Finish();
                    whole = true;
                } else {
                    TScanWriter writer(fd, "dirspan", DIRSPAN_VERSION, static_cast<std::int64_t>(std::time(nullptr)),
                                       ThisHostName());
                    TScanExportOptions walk;
                    walk.ShouldStop = [&] { return !keepGoing(); };
                    // As the window counts: other file systems left out when it stays on one.
                    walk.OneFileSystem = Engine.OneFileSystem;
                    walk.StallTimeout = Engine.StallTimeout;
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
        auto *message = new QMessageBox(QMessageBox::Warning, windowTitle(), tr("The scan could not be saved."),
                                        QMessageBox::Ok, this);
        message->setObjectName("ScanErrorMessage");
        message->setInformativeText(DisplayText(file) + '\n' + problem);
        message->setAttribute(Qt::WA_DeleteOnClose);
        message->open();
        return;
    }
    auto *message = new QMessageBox(QMessageBox::Information, windowTitle(), tr("The scan was saved."),
                                    QMessageBox::Ok, this);
    message->setObjectName("ScanSavedMessage");
    message->setInformativeText(DisplayText(file));
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->open();
}
