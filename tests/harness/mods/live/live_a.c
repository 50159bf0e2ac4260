/* The first live test mod: hooks the harness function at 0x80000500 at entry and return; at
 * return it reads the hooked result, raises its event and calls its native library. */
#include "live_log.h"

extern int recomphook_get_return_s32(void);
extern void hooked_seen(int value);
extern int helper_twice(int value);

void a_enter(void) { live_log('A'); }

void a_return(void) {
    int result = recomphook_get_return_s32();
    LIVE_WORD(0x10) = result;
    hooked_seen(result);
    LIVE_WORD(0x14) = helper_twice(result);
    live_log('a');
}
