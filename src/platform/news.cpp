// The news flag; its wake-up is the foreground's own (platform.h).
#include "platform/news.h"

#include <atomic>

#include "platform/platform.h"

static std::atomic<bool> newsPosted{false};

// The flag is raised before the wake, so a wait that wakes for it always finds it up.
void PostNews() {
    newsPosted.store(true, std::memory_order_release);
    WakeForeground();
}

bool NewsPosted() { return newsPosted.load(std::memory_order_acquire); }

bool TakeNews() { return newsPosted.exchange(false, std::memory_order_acq_rel); }
