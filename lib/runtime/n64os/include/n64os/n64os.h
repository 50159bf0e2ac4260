// The N64 OS emulation: every public interface.
#ifndef N64OS_N64OS_H
#define N64OS_N64OS_H

#include "n64os/audio.h"
#include "n64os/callbacks.h"
#include "n64os/error_handling.h"
#include "n64os/events.h"
#include "n64os/input.h"
#include "n64os/lifecycle.h"
#include "n64os/messages.h"
#include "n64os/os_task.h"
#include "n64os/renderer.h"
#include "n64os/rsp.h"
#include "n64os/threads.h"
#include "n64os/timers.h"

#endif
