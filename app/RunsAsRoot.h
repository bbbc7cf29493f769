#pragma once
#include <QString>

#include <optional>

// Whether the program runs with root's powers (effective user id 0). Then a
// slip of one key could trash or delete what no user's own account could
// touch, so every move to the trash and every deletion asks first.
bool RunsAsRoot();

// The line every such question carries when RunsAsRoot().
QString RunsAsRootWarning();

// Says "root" or "not root" for its own lifetime, whoever runs the tests,
// and puts the previous answer back.
class ScopedRunsAsRoot {
public:
    explicit ScopedRunsAsRoot(bool root);
    ~ScopedRunsAsRoot();
    ScopedRunsAsRoot(const ScopedRunsAsRoot &) = delete;
    ScopedRunsAsRoot &operator=(const ScopedRunsAsRoot &) = delete;

private:
    std::optional<bool> previous_;
};
