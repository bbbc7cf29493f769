#include "MountTableWatch.h"

#include <QFile>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

TMountTableWatch::TMountTableWatch(QObject *parent, const QString &table) : QObject(parent)
{
    fd_ = ::open(QFile::encodeName(table).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    // The file is always readable; only the exception (POLLPRI) tells of a
    // change, and asking clears it.
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TMountTableWatch::changed);
}

TMountTableWatch::~TMountTableWatch()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}
