// The character behaviour's functions with known guest addresses, for the image's function list.
#ifndef GAME_BEHAVIOUR_BEHAVIOUR_FUNCTIONS_H
#define GAME_BEHAVIOUR_BEHAVIOUR_FUNCTIONS_H

#include "game/behaviour/action_steps.h"
#include "game/behaviour/area_actors.h"
#include "game/behaviour/attention_walk.h"
#include "game/behaviour/area_geometry.h"
#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_bodies.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/behaviour_worker.h"
#include "game/behaviour/destinations.h"
#include "game/behaviour/drop_item.h"
#include "game/behaviour/entry_modes.h"
#include "game/behaviour/event_system_actors.h"
#include "game/behaviour/fight.h"
#include "game/behaviour/action_coroutine.h"
#include "game/behaviour/idle_activity.h"
#include "game/behaviour/key_choice.h"
#include "game/behaviour/motions.h"
#include "game/behaviour/object_interaction.h"
#include "game/behaviour/postures.h"
#include "game/behaviour/race.h"
#include "game/behaviour/requests.h"
#include "game/behaviour/scripted_sequences.h"
#include "game/behaviour/vitals.h"
#include "game/behaviour/walking.h"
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
    X(0x8004A0B4, func_8004A0B4) \
    X(0x8004B770, func_8004B770) \
    X(0x80049A00, func_80049A00) \
    X(0x8004A054, func_8004A054) \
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
    X(0x80062678, func_80062678) \
    X(0x8004DEA4, func_8004DEA4) \
    X(0x8004ECA8, func_8004ECA8) \
    X(0x8004D768, func_8004D768) \
    X(0x8004DCE8, func_8004DCE8) \
    X(0x8004EF90, func_8004EF90) \
    X(0x8004F3E8, func_8004F3E8) \
    X(0x80050A24, func_80050A24) \
    X(0x800507AC, func_800507AC) \
    X(0x8005092C, func_8005092C) \
    X(0x8004F66C, func_8004F66C) \
    X(0x8004FA58, func_8004FA58) \
    X(0x8004FAA0, func_8004FAA0) \
    X(0x8005274C, func_8005274C) \
    X(0x800527B4, func_800527B4) \
    X(0x80078628, func_80078628) \
    X(0x800782A8, func_800782A8) \
    X(0x80077FF0, func_80077FF0) \
    X(0x800783EC, func_800783EC) \
    X(0x800780C0, func_800780C0) \
    X(0x80078A8C, func_80078A8C) \
    X(0x800784E8, func_800784E8) \
    X(0x8007959C, func_8007959C) \
    X(0x800797F4, func_800797F4) \
    X(0x80079404, func_80079404) \
    X(0x8007915C, func_8007915C) \
    X(0x80078168, func_80078168) \
    X(0x80078494, func_80078494) \
    X(0x8005D07C, func_8005D07C) \
    X(0x8005C90C, func_8005C90C) \
    X(0x80059BA0, func_80059BA0) \
    X(0x8005A6BC, func_8005A6BC) \
    X(0x8005A5F4, func_8005A5F4) \
    X(0x8005A870, func_8005A870) \
    X(0x80059E28, func_80059E28) \
    X(0x8005A578, func_8005A578) \
    X(0x8005A144, func_8005A144) \
    X(0x8005A768, func_8005A768) \
    X(0x8005A7C0, func_8005A7C0) \
    X(0x80059ED0, func_80059ED0) \
    X(0x8005A2CC, func_8005A2CC) \
    X(0x8005A480, func_8005A480) \
    X(0x8005A5E4, func_8005A5E4) \
    X(0x80057714, func_80057714) \
    X(0x80057538, func_80057538) \
    X(0x80056C60, func_80056C60) \
    X(0x80056D28, func_80056D28) \
    X(0x80056DF4, func_80056DF4) \
    X(0x80058824, func_80058824) \
    X(0x80058B4C, func_80058B4C) \
    X(0x80055FB8, func_80055FB8) \
    X(0x8005618C, func_8005618C) \
    X(0x800560A4, func_800560A4) \
    X(0x80056118, func_80056118) \
    X(0x80056E88, func_80056E88) \
    X(0x800574CC, func_800574CC) \
    X(0x80052508, func_80052508) \
    X(0x800526C0, func_800526C0) \
    X(0x8005275C, func_8005275C) \
    X(0x80051380, func_80051380) \
    X(0x80059D80, func_80059D80) \
    X(0x80059D48, func_80059D48) \
    X(0x80059C3C, func_80059C3C) \
    X(0x80054198, func_80054198) \
    X(0x80054264, func_80054264) \
    X(0x800543B0, func_800543B0) \
    X(0x80054618, func_80054618) \
    X(0x800578E8, func_800578E8) \
    X(0x80057528, func_80057528) \
    X(0x80054690, func_80054690) \
    X(0x80055CC4, func_80055CC4) \
    X(0x80055E40, func_80055E40) \
    X(0x80057960, func_80057960) \
    X(0x80055148, func_80055148) \
    X(0x80055498, func_80055498) \
    X(0x80055870, func_80055870) \
    X(0x80051804, func_80051804) \
    X(0x8005218C, func_8005218C) \
    X(0x80051700, func_80051700) \
    X(0x8005151C, func_8005151C) \
    X(0x80053580, func_80053580) \
    X(0x8004F6E4, func_8004F6E4) \
    X(0x800527C4, func_800527C4) \
    X(0x80050AC4, func_80050AC4) \
    X(0x80057E00, func_80057E00) \
    X(0x80057AB8, func_80057AB8) \
    X(0x8005A9A0, func_8005A9A0) \
    X(0x8005ADB8, func_8005ADB8) \
    X(0x8005B110, func_8005B110) \
    X(0x8005B490, func_8005B490) \
    X(0x8005B610, func_8005B610) \
    X(0x8005CB6C, func_8005CB6C) \
    X(0x8005B994, func_8005B994) \
    X(0x8005C304, func_8005C304) \
    X(0x8005CDBC, func_8005CDBC) \
    X(0x8004BB74, func_8004BB74) \
    X(0x80058E78, func_80058E78) \
    X(0x80056274, func_80056274) \
    X(0x800561E4, func_800561E4) \
    X(0x80056590, func_80056590) \
    X(0x80056848, func_80056848) \
    X(0x80056B74, func_80056B74) \
    X(0x8004F8CC, func_8004F8CC) \
    X(0x8004FAB0, func_8004FAB0) \
    X(0x8004FE20, func_8004FE20) \
    X(0x8005007C, func_8005007C) \
    X(0x8005031C, func_8005031C)
// clang-format on

#endif
