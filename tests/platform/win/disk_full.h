#pragma once
// A disk that fills up after a few bytes, for tests of writers: while one of
// these lives, no regular file of the process can grow past the given size
// (writes past it fail with EFBIG, as they would with ENOSPC on a full disk).
#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

class DiskFull {
public:
    explicit DiskFull(size_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);  // else the write kills the process
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldSignal_);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit old_{};
    sighandler_t oldSignal_ = SIG_DFL;
};
