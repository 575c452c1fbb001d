#pragma once
// Lowers the file size limit of the test process while it lives: writing a
// file beyond it fails, for root as for anyone.

#include <sys/resource.h>

#include <csignal>

namespace testsupport
{
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &mPrevious);
        rlimit limit = mPrevious;
        limit.rlim_cur = bytes;
        mActive = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mPrevious);
        std::signal(SIGXFSZ, mPreviousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Active() const { return mActive; }

private:
    rlimit mPrevious{};
    void (*mPreviousHandler)(int) = nullptr;
    bool mActive = false;
};
} // namespace testsupport
