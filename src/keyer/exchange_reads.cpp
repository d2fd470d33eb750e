// The exchange flow's flags as Enter Sends Message (app/entry_cycle.cpp) reads them.
#include <mutex>

#include "keyer/keyer.h"
#include "keyer/keyer_sections.h"

bool ExchangeSent() {
    std::lock_guard lock(keyerLock);
    return keyer.exchangeSent;
}

bool CallEditedSinceExchange() {
    std::lock_guard lock(keyerLock);
    return keyer.exchangeSent && keyer.callEdited;
}
