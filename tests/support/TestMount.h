#pragma once
#include <string>

// A mount made for one test and taken away (lazily, so that nothing open
// keeps it) when the object goes. Mounting needs root and a system that
// allows it: Error() says why not, for the test to skip with.
class TestMount {
public:
    // type nullptr with MS_BIND in flags: a bind mount of source.
    TestMount(const std::string &source, const std::string &target, const char *type, unsigned long flags);
    ~TestMount();
    TestMount(const TestMount &) = delete;
    TestMount &operator=(const TestMount &) = delete;
    const std::string &Error() const { return error_; }

private:
    std::string target_;
    std::string error_;
};
