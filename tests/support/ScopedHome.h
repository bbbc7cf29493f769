#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <string>

// $HOME set to a folder of the test's own (or unset, or anything a user may
// have) for as long as it lives; the old value comes back after.
class ScopedHome {
public:
    explicit ScopedHome(const std::string &path) : had_(qEnvironmentVariableIsSet("HOME")), old_(qgetenv("HOME"))
    {
        qputenv("HOME", QByteArray::fromStdString(path));
    }
    ~ScopedHome()
    {
        if (had_)
            qputenv("HOME", old_);
        else
            qunsetenv("HOME");
    }
    ScopedHome(const ScopedHome &) = delete;
    ScopedHome &operator=(const ScopedHome &) = delete;

private:
    bool had_;
    QByteArray old_;
};
