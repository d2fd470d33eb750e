// News for the foreground from a worker thread (the radio's poll thread): a flag the worker
// raises and the foreground takes at its next key wait, and a descriptor that makes a key
// wait which watches for news end at once instead of at its next refresh.
//
// The surface shared with the worker is this flag and this descriptor only; what the news
// is about stays behind the worker's own lock (platform/rig.h).
#pragma once

// Any thread: raises the flag and wakes a key wait that watches for news.
void PostNews();
// Foreground: whether news waits to be taken.
bool NewsPosted();
// Foreground: takes the news (true when there was any).
bool TakeNews();
// The descriptor a key wait polls for news; -1 when the system gave none, and then the
// wait sees news at its next refresh. The wait quiets it when it wakes; the flag, checked
// before every wait, holds the truth.
int NewsFd();
void QuietNewsFd();
