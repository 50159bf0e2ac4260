// The game code's one call into the OS emulation that is not a library replacement.
#include <n64os/threads.h>

#include "game/system/os_imports.h"

void game_pause_self(uint8_t* rdram) { n64os::pause_self(rdram); }
