// The character behaviour's functions with known guest addresses, for the image's function list.
#ifndef GAME_BEHAVIOUR_BEHAVIOUR_FUNCTIONS_H
#define GAME_BEHAVIOUR_BEHAVIOUR_FUNCTIONS_H

#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/rules/rule_engine.h"

// clang-format off
#define GAME_BEHAVIOUR_FUNCTION_LIST(X) \
    X(0x80048F80, func_80048F80) \
    X(0x800490C0, func_800490C0) \
    X(0x800491A0, func_800491A0) \
    X(0x80049230, func_80049230) \
    X(0x80049438, func_80049438) \
    X(0x800499B0, func_800499B0) \
    X(0x80049544, func_80049544) \
    X(0x8004984C, func_8004984C) \
    X(0x8004975C, func_8004975C) \
    X(0x800498CC, func_800498CC) \
    X(0x8004BA04, func_8004BA04) \
    X(0x8005E19C, func_8005E19C) \
    X(0x8005D800, func_8005D800) \
    X(0x8005E474, func_8005E474) \
    X(0x8005E908, func_8005E908) \
    X(0x8005EB00, func_8005EB00) \
    X(0x8005EC54, func_8005EC54) \
    X(0x8005EF24, func_8005EF24) \
    X(0x80062640, func_80062640) \
    X(0x80061990, func_80061990) \
    X(0x80060440, func_80060440) \
    X(0x8006081C, func_8006081C) \
    X(0x80060ACC, func_80060ACC) \
    X(0x80060E9C, func_80060E9C) \
    X(0x80061B38, func_80061B38) \
    X(0x80061FFC, func_80061FFC) \
    X(0x800620A8, func_800620A8) \
    X(0x8006261C, func_8006261C) \
    X(0x80060E24, func_80060E24) \
    X(0x80060A04, func_80060A04) \
    X(0x80060FB4, func_80060FB4) \
    X(0x80061D20, func_80061D20) \
    X(0x80061E14, func_80061E14) \
    X(0x80061F08, func_80061F08) \
    X(0x80062678, func_80062678)
// clang-format on

#endif
