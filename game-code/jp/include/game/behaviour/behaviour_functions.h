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
    X(0x80062640, func_80062640)
// clang-format on

#endif
