// Every translated function of the image whose guest address is known, as one list that the
// section table and the tests expand. Functions known only by their symbol name are called by
// name and have no entry in the lookup.
#ifndef GAME_FUNCTIONS_H
#define GAME_FUNCTIONS_H

#include "game/sysmem.h"
#include "game/standins.h"

// clang-format off
#define GAME_FUNCTION_LIST(X) \
    GAME_STANDIN_LIST(X) \
    X(0x800BCCE4, func_800BCCE4) \
    X(0x800BCB10, func_800BCB10) \
    X(0x800BCB54, func_800BCB54) \
    X(0x800BCBF8, func_800BCBF8) \
    X(0x800BCF78, func_800BCF78) \
    X(0x800BD620, func_800BD620) \
    X(0x800BD664, func_800BD664) \
    X(0x800BD6B0, func_800BD6B0) \
    X(0x800BD6C8, func_800BD6C8)
// clang-format on

#endif
