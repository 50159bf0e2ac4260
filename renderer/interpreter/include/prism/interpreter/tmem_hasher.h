// The TMEM hash lives with the helpers the texture cache shares; this path stays for the interpreter's callers.
#pragma once

#include "prism/common/tmem_hasher.h"
