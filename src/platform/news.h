// News for the foreground from a worker thread (the radio's poll thread): a flag the worker
// raises and the foreground takes at its next key wait. Raising it wakes the foreground's
// wait for keys (WakeForeground, the one wake-up the tick uses for the clock too), so a wait
// that watches for news ends at once.
//
// The surface shared with the worker is this flag only; what the news is about stays
// behind the worker's own lock (platform/rig.h).
#pragma once

// Any thread: raises the flag and wakes the foreground's wait for keys.
void PostNews();
// Foreground: whether news waits to be taken.
bool NewsPosted();
// Foreground: takes the news (true when there was any).
bool TakeNews();
