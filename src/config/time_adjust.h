// The " GMT OK? " window that sets the program clock, and the time edit of one contact.
#pragma once

void CheckClock();
void EditContactTime();
