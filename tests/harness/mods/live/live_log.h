/* Guest memory the live test mods report through: a count at 0x80300000, the log's characters
 * from 0x80300020, words at 0x80300000 + offset. */
#ifndef LIVE_LOG_H
#define LIVE_LOG_H

#define LIVE_WORD(offset) (*(volatile int*)(0x80300000 + (offset)))

static inline void live_log(char c) {
    int n = LIVE_WORD(0);
    ((volatile char*)0x80300020)[n] = c;
    LIVE_WORD(0) = n + 1;
}

#endif
