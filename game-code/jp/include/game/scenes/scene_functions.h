// The scene functions with known guest addresses, for the image's function list.
#ifndef GAME_SCENES_SCENE_FUNCTIONS_H
#define GAME_SCENES_SCENE_FUNCTIONS_H

#include "game/scenes/button_sequence.h"
#include "game/scenes/circuit_race.h"
#include "game/scenes/circuit_race_setup.h"
#include "game/scenes/flight_helpers.h"
#include "game/scenes/flight_scene.h"
#include "game/scenes/maze_walkers.h"
#include "game/scenes/model_viewer.h"
#include "game/scenes/patrolled_maze.h"
#include "game/scenes/positional_sound.h"
#include "game/scenes/prop_list.h"
#include "game/scenes/props.h"
#include "game/scenes/scene_3d_helpers.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_setups.h"
#include "game/scenes/scene_start.h"
#include "game/scenes/shooting_gallery.h"
#include "game/scenes/target_shooting.h"
#include "game/scenes/tile_field_walk.h"
#include "game/scenes/tile_map_walk_setup.h"
#include "game/scenes/tile_maze_setup.h"
#include "game/scenes/tile_maze_walk.h"
#include "game/scenes/tile_world_setup.h"
#include "game/scenes/zone_map.h"
#include "game/world/image_blitter.h"

// clang-format off
#define GAME_SCENE_FUNCTION_LIST(X) \
    X(0x80034310, func_80034310) \
    X(0x80033CF0, func_80033CF0) \
    X(0x80034230, func_80034230) \
    X(0x80033C60, func_80033C60) \
    X(0x80043E20, func_80043E20) \
    X(0x80033D78, func_80033D78) \
    X(0x80034360, func_80034360) \
    X(0x80044444, func_80044444) \
    X(0x80048F40, func_80048F40) \
    X(0x80043F14, func_80043F14) \
    X(0x80044248, func_80044248) \
    X(0x800346E4, func_800346E4) \
    X(0x800345E0, func_800345E0) \
    X(0x8008250C, func_8008250C) \
    X(0x80082958, func_80082958) \
    X(0x80082D18, func_80082D18) \
    X(0x8003E568, func_8003E568) \
    X(0x800392F8, func_800392F8) \
    X(0x800451C0, func_800451C0) \
    X(0x80046980, func_80046980) \
    X(0x8003D180, func_8003D180) \
    X(0x8003276C, func_8003276C) \
    X(0x80032844, func_80032844) \
    X(0x8003288C, func_8003288C) \
    X(0x80033614, func_80033614) \
    X(0x80034F90, func_80034F90) \
    X(0x8003547C, func_8003547C) \
    X(0x80035D78, func_80035D78) \
    X(0x80037344, func_80037344) \
    X(0x80035CF8, func_80035CF8) \
    X(0x80037578, func_80037578) \
    X(0x8003B160, func_8003B160) \
    X(0x8003A52C, func_8003A52C) \
    X(0x80039C5C, func_80039C5C) \
    X(0x80039F78, func_80039F78) \
    X(0x80043DC0, func_80043DC0) \
    X(0x80034048, func_80034048) \
    X(0x800349C0, func_800349C0) \
    X(0x80034CA0, func_80034CA0) \
    X(0x80034E9C, func_80034E9C) \
    X(0x800821A0, func_800821A0) \
    X(0x80082C04, func_80082C04) \
    X(0x80082DD4, func_80082DD4) \
    X(0x8008308C, func_8008308C) \
    X(0x8008312C, func_8008312C) \
    X(0x80048C30, func_80048C30) \
    X(0x80048DC4, func_80048DC4) \
    X(0x80048764, func_80048764) \
    X(0x80033EFC, func_80033EFC) \
    X(0x8003A0A4, func_8003A0A4) \
    X(0x8003A7F0, func_8003A7F0) \
    X(0x8003AEB0, func_8003AEB0) \
    X(0x80042D9C, func_80042D9C) \
    X(0x80042C60, func_80042C60) \
    X(0x8004629C, func_8004629C) \
    X(0x80047808, func_80047808) \
    X(0x8003E700, func_8003E700) \
    X(0x80044530, func_80044530) \
    X(0x80045318, func_80045318) \
    X(0x80040D08, func_80040D08)
// clang-format on

#endif
