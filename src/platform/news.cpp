// The news flag and its wake-up descriptor (an eventfd made on first use and kept for the
// life of the process).
#include "platform/news.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

static std::atomic<bool> newsPosted{false};

int NewsFd() {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

// The flag is raised before the descriptor is written, so a wait that sees the descriptor
// readable always finds the flag up.
void PostNews() {
    newsPosted.store(true, std::memory_order_release);
    if (int fd = NewsFd(); fd >= 0) {
        uint64_t one = 1;
        ssize_t written = write(fd, &one, sizeof one);
        (void)written;  // a full counter still wakes the wait
    }
}

bool NewsPosted() { return newsPosted.load(std::memory_order_acquire); }

bool TakeNews() { return newsPosted.exchange(false, std::memory_order_acq_rel); }

void QuietNewsFd() {
    if (int fd = NewsFd(); fd >= 0) {
        uint64_t count = 0;
        ssize_t got = read(fd, &count, sizeof count);
        (void)got;  // nothing to read: already quiet
    }
}
