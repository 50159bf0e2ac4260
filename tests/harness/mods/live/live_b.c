/* The second live test mod: hooks the same function, and handles the first mod's event. */
#include "live_log.h"

void b_enter(void) { live_log('B'); }

void b_return(void) { live_log('b'); }

void b_on_seen(int value) {
    LIVE_WORD(0x18) = value + 1;
    live_log('E');
}
