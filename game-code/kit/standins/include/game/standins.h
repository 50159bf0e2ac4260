// Stand-ins for neighbouring game functions that are not translated yet. Each does the least
// its callers here rely on, at the guest address the real one will have; each goes when the
// real function lands.
#ifndef GAME_STANDINS_H
#define GAME_STANDINS_H

#include <cstdint>

#include "recomp.h"

extern "C" {
}

// clang-format off
#define GAME_STANDIN_LIST(X)
// clang-format on

#endif
