// The character-and-world functions with known guest addresses, for the image's function list.
#ifndef GAME_WORLD_WORLD_FUNCTIONS_H
#define GAME_WORLD_WORLD_FUNCTIONS_H

#include "game/world/carried_object.h"
#include "game/world/character.h"
#include "game/world/character_label.h"
#include "game/world/character_moves.h"
#include "game/world/character_update.h"
#include "game/world/frame_services.h"
#include "game/world/hud.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"
#include "game/world/world_object_frame.h"
#include "game/world/world_save_image.h"

// clang-format off
#define GAME_WORLD_FUNCTION_LIST(X) \
    X(0x80032380, func_80032380) \
    X(0x80032410, func_80032410) \
    X(0x80032604, func_80032604) \
    X(0x80028468, func_80028468) \
    X(0x8002856C, func_8002856C) \
    X(0x800298A4, func_800298A4) \
    X(0x800299C4, func_800299C4) \
    X(0x80029C8C, func_80029C8C) \
    X(0x80029ED8, func_80029ED8) \
    X(0x8002A0F8, func_8002A0F8) \
    X(0x8002A22C, func_8002A22C) \
    X(0x8002A028, func_8002A028) \
    X(0x800290EC, func_800290EC) \
    X(0x80029E48, func_80029E48) \
    X(0x80029538, func_80029538) \
    X(0x80029204, func_80029204) \
    X(0x800292B0, func_800292B0) \
    X(0x800291B4, func_800291B4) \
    X(0x80029394, func_80029394) \
    X(0x800293EC, func_800293EC) \
    X(0x800296FC, func_800296FC) \
    X(0x800294D4, func_800294D4) \
    X(0x8002BB04, func_8002BB04) \
    X(0x8002BB50, func_8002BB50) \
    X(0x8002BB9C, func_8002BB9C) \
    X(0x8002BBE8, func_8002BBE8) \
    X(0x8002BC84, func_8002BC84) \
    X(0x8002BD8C, func_8002BD8C) \
    X(0x80028400, func_80028400) \
    X(0x80028F74, func_80028F74) \
    X(0x80028DF8, func_80028DF8) \
    X(0x80028B94, func_80028B94) \
    X(0x80028A20, func_80028A20) \
    X(0x80031874, func_80031874) \
    X(0x8003168C, func_8003168C) \
    X(0x800319B0, func_800319B0) \
    X(0x80031AC8, func_80031AC8) \
    X(0x80031BB0, func_80031BB0) \
    X(0x80031728, func_80031728) \
    X(0x80031914, func_80031914) \
    X(0x800317E4, func_800317E4) \
    X(0x80031B6C, func_80031B6C) \
    X(0x80031C04, func_80031C04) \
    X(0x80031C34, func_80031C34) \
    X(0x80031C6C, func_80031C6C) \
    X(0x800305A4, func_800305A4) \
    X(0x8002F5C4, func_8002F5C4) \
    X(0x8002EC90, func_8002EC90) \
    X(0x8002DC14, func_8002DC14) \
    X(0x8002E414, func_8002E414) \
    X(0x8002ED14, func_8002ED14) \
    X(0x8002D3B0, func_8002D3B0) \
    X(0x8002D798, func_8002D798) \
    X(0x8002D598, func_8002D598) \
    X(0x80030438, func_80030438) \
    X(0x8002EAF0, func_8002EAF0) \
    X(0x8002A39C, func_8002A39C) \
    X(0x8002BE00, func_8002BE00) \
    X(0x8002C004, func_8002C004) \
    X(0x8002C0FC, func_8002C0FC) \
    X(0x8002C2F8, func_8002C2F8) \
    X(0x8002D200, func_8002D200) \
    X(0x8002C270, func_8002C270) \
    X(0x80022150, func_80022150) \
    X(0x80023ED4, func_80023ED4) \
    X(0x80023634, func_80023634) \
    X(0x80022690, func_80022690) \
    X(0x800234D8, func_800234D8) \
    X(0x80022E48, func_80022E48) \
    X(0x80023C60, func_80023C60) \
    X(0x800228A8, func_800228A8) \
    X(0x80023E50, func_80023E50) \
    X(0x80023CA0, func_80023CA0) \
    X(0x800226F4, func_800226F4) \
    X(0x80022EE4, func_80022EE4) \
    X(0x80022918, func_80022918)
// clang-format on

#endif
