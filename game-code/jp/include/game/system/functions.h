// Every translated function of the image whose guest address is known, as one list that the
// section table and the tests expand. Functions known only by their symbol name are called by
// name and have no entry in the lookup.
#ifndef GAME_FUNCTIONS_H
#define GAME_FUNCTIONS_H

#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/audio/bank.h"
#include "game/audio/buses.h"
#include "game/audio/cseq.h"
#include "game/audio/dma.h"
#include "game/audio/effect.h"
#include "game/audio/envmixer.h"
#include "game/audio/interface.h"
#include "game/audio/loader.h"
#include "game/audio/manager.h"
#include "game/audio/midiseq.h"
#include "game/audio/music.h"
#include "game/audio/osc.h"
#include "game/audio/resampler.h"
#include "game/audio/seqplayer.h"
#include "game/audio/setup.h"
#include "game/audio/sfx.h"
#include "game/audio/sndplayer.h"
#include "game/behaviour/behaviour_functions.h"
#include "game/behaviour/character_state.h"
#include "game/debug/debug_menu.h"
#include "game/events/actor_slots.h"
#include "game/events/event_actors.h"
#include "game/events/event_data.h"
#include "game/events/script.h"
#include "game/events/temp_heap.h"
#include "game/system/boot.h"
#include "game/graphics/cameras.h"
#include "game/graphics/dl_objects.h"
#include "game/loops/event_scene.h"
#include "game/loops/front_end.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/graphics/quad_renderers.h"
#include "game/graphics/render_pass.h"
#include "game/graphics/scene_lighting.h"
#include "game/graphics/screen_renderers.h"
#include "game/graphics/screen_state.h"
#include "game/system/contpak.h"
#include "game/system/controller.h"
#include "game/graphics/gfx_setup.h"
#include "game/text/glyph_raster.h"
#include "game/system/libultra_copies.h"
#include "game/loops/main_loop.h"
#include "game/loops/map_navigation.h"
#include "game/menus/info_overlay.h"
#include "game/menus/menu_actor.h"
#include "game/menus/menu_screen.h"
#include "game/menus/save_screen.h"
#include "game/loops/process.h"
#include "game/loops/sysmain.h"
#include "game/system/mathutil.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler.h"
#include "game/system/scheduler_clients.h"
#include "game/system/spi.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/resources/sprite_images.h"
#include "game/resources/sprite_script.h"
#include "game/residents/capture_layer.h"
#include "game/residents/clip_rect_transition.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/frame_rect_wipe.h"
#include "game/residents/registry.h"
#include "game/residents/screen_capture.h"
#include "game/residents/text_sprites.h"
#include "game/residents/transition_views.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_predicates.h"
#include "game/rules/rule_records.h"
#include "game/rules/save_state.h"
#include "game/loops/status_screen.h"
#include "game/standins.h"
#include "game/system/string_block.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "game/text/format.h"
#include "game/text/renderer.h"
#include "game/text/stacks.h"
#include "game/system/thread.h"
#include "game/world/debug_overlays.h"
#include "game/world/world_functions.h"
#include "game/scenes/scene_functions.h"

// clang-format off
#define GAME_FUNCTION_LIST(X) \
    GAME_STANDIN_LIST(X) \
    GAME_SCENE_FUNCTION_LIST(X) \
    GAME_BEHAVIOUR_FUNCTION_LIST(X) \
    GAME_RULES_FUNCTION_LIST(X) \
    GAME_MENU_FUNCTION_LIST(X) \
    GAME_SAVE_SCREEN_FUNCTION_LIST(X) \
    GAME_INFO_OVERLAY_FUNCTION_LIST(X) \
    GAME_DEBUG_FUNCTION_LIST(X) \
    GAME_RULE_PREDICATE_LIST(X) \
    X(0x80015E50, func_80015E50) \
    X(0x80015E94, func_80015E94) \
    X(0x80015FB4, func_80015FB4) \
    X(0x80016074, func_80016074) \
    X(0x80016138, func_80016138) \
    X(0x800161E0, func_800161E0) \
    X(0x80016264, func_80016264) \
    X(0x8001635C, func_8001635C) \
    X(0x8001A690, func_8001A690) \
    X(0x8001ABEC, func_8001ABEC) \
    X(0x8001ACDC, func_8001ACDC) \
    X(0x8001AB84, func_8001AB84) \
    X(0x8001AC74, func_8001AC74) \
    X(0x8001ADBC, func_8001ADBC) \
    X(0x8001AE90, func_8001AE90) \
    X(0x8001AD24, func_8001AD24) \
    X(0x8001AD98, func_8001AD98) \
    X(0x800198F8, func_800198F8) \
    X(0x80019C20, func_80019C20) \
    X(0x80019F4C, func_80019F4C) \
    X(0x80019FA0, func_80019FA0) \
    X(0x8001A040, func_8001A040) \
    X(0x8001A210, func_8001A210) \
    X(0x80017B00, func_80017B00) \
    X(0x80017B80, func_80017B80) \
    X(0x80018380, func_80018380) \
    X(0x800173D0, func_800173D0) \
    X(0x800177D8, func_800177D8) \
    X(0x800178D4, func_800178D4) \
    X(0x80017A20, func_80017A20) \
    X(0x80017448, func_80017448) \
    X(0x80016B10, func_80016B10) \
    X(0x80016BF4, func_80016BF4) \
    X(0x80016F80, func_80016F80) \
    X(0x80016430, func_80016430) \
    X(0x80016620, func_80016620) \
    X(0x800168B4, func_800168B4) \
    GAME_EVENT_FUNCTION_LIST(X) \
    GAME_WORLD_FUNCTION_LIST(X) \
    X(0x80000400, recomp_entrypoint) \
    X(0x80000450, SysMain) \
    X(0x80000C90, func_80000C90) \
    X(0x800020A8, func_800020A8) \
    X(0x80001F54, func_80001F54) \
    X(0x8000262C, func_8000262C) \
    X(0x800029BC, func_800029BC) \
    X(0x800044BC, func_800044BC) \
    X(0x80004654, func_80004654) \
    X(0x800045AC, func_800045AC) \
    X(0x80004510, func_80004510) \
    X(0x80002824, func_80002824) \
    X(0x80004410, func_80004410) \
    X(0x80002F20, func_80002F20) \
    X(0x80004CD4, func_80004CD4) \
    X(0x80005124, func_80005124) \
    X(0x800051D4, func_800051D4) \
    X(0x80005460, func_80005460) \
    X(0x800055DC, func_800055DC) \
    X(0x80005284, func_80005284) \
    X(0x80005758, func_80005758) \
    X(0x800057E8, func_800057E8) \
    X(0x80004ADC, func_80004ADC) \
    X(0x800047C8, func_800047C8) \
    X(0x80005880, func_80005880) \
    X(0x800065BC, func_800065BC) \
    X(0x800062C0, func_800062C0) \
    X(0x8000A2C0, func_8000A2C0) \
    X(0x8000B194, func_8000B194) \
    X(0x8000B260, func_8000B260) \
    X(0x8000B2DC, func_8000B2DC) \
    X(0x8000B340, func_8000B340) \
    X(0x800077A0, func_800077A0) \
    X(0x8000849C, func_8000849C) \
    X(0x80008FF0, func_80008FF0) \
    X(0x80008F58, func_80008F58) \
    X(0x80009484, func_80009484) \
    X(0x8000975C, func_8000975C) \
    X(0x800098F0, func_800098F0) \
    X(0x80009C64, func_80009C64) \
    X(0x80009D34, func_80009D34) \
    X(0x80009E5C, func_80009E5C) \
    X(0x80009F10, func_80009F10) \
    X(0x80009F70, func_80009F70) \
    X(0x80009FA4, func_80009FA4) \
    X(0x800AF060, func_800AF060) \
    X(0x800AFB28, func_800AFB28) \
    X(0x800B18C4, func_800B18C4) \
    X(0x800B1250, func_800B1250) \
    X(0x800B0E88, func_800B0E88) \
    X(0x800B1844, func_800B1844) \
    X(0x800AF184, func_800AF184) \
    X(0x800AF1F0, func_800AF1F0) \
    X(0x800AF330, func_800AF330) \
    X(0x800AF72C, func_800AF72C) \
    X(0x800AF92C, func_800AF92C) \
    X(0x800AFB70, func_800AFB70) \
    X(0x800B08FC, func_800B08FC) \
    X(0x800B0A3C, func_800B0A3C) \
    X(0x800AFAB0, func_800AFAB0) \
    X(0x800B0D30, func_800B0D30) \
    X(0x800B0E08, func_800B0E08) \
    X(0x800B1A50, func_800B1A50) \
    X(0x800B3EC0, func_800B3EC0) \
    X(0x800B1E58, func_800B1E58) \
    X(0x800B1B04, func_800B1B04) \
    X(0x800B1B3C, func_800B1B3C) \
    X(0x800B1CD4, func_800B1CD4) \
    X(0x800B1BC8, func_800B1BC8) \
    X(0x800B1C10, func_800B1C10) \
    X(0x800B1F0C, func_800B1F0C) \
    X(0x800B202C, func_800B202C) \
    X(0x800B23C4, func_800B23C4) \
    X(0x800B407C, func_800B407C) \
    X(0x800B4448, func_800B4448) \
    X(0x800B4680, func_800B4680) \
    X(0x800B2FB0, func_800B2FB0) \
    X(0x800B47A0, func_800B47A0) \
    X(0x800B4AB4, func_800B4AB4) \
    X(0x800B5558, func_800B5558) \
    X(0x800B4F68, func_800B4F68) \
    X(0x800B26E0, func_800B26E0) \
    X(0x800B2A34, func_800B2A34) \
    X(0x800B2748, func_800B2748) \
    X(0x800B2C4C, func_800B2C4C) \
    X(0x800B2CBC, func_800B2CBC) \
    X(0x800B3590, func_800B3590) \
    X(0x800B3314, func_800B3314) \
    X(0x800B351C, func_800B351C) \
    X(0x800B334C, func_800B334C) \
    X(0x800B3434, func_800B3434) \
    X(0x800B32E4, func_800B32E4) \
    X(0x800B3230, func_800B3230) \
    X(0x800B35D4, func_800B35D4) \
    X(0x800B3A24, func_800B3A24) \
    X(0x800B3DBC, func_800B3DBC) \
    X(0x80099E2C, func_80099E2C) \
    X(0x80099768, func_80099768) \
    X(0x800997D8, func_800997D8) \
    X(0x80099F90, func_80099F90) \
    X(0x80099FB0, func_80099FB0) \
    X(0x8009A22C, func_8009A22C) \
    X(0x8009A264, func_8009A264) \
    X(0x8009A2C4, func_8009A2C4) \
    X(0x8009A2F4, func_8009A2F4) \
    X(0x8009A324, func_8009A324) \
    X(0x8009A14C, func_8009A14C) \
    X(0x8009A04C, func_8009A04C) \
    X(0x800ACE50, func_800ACE50) \
    X(0x800AD1E4, func_800AD1E4) \
    X(0x800AD5EC, func_800AD5EC) \
    X(0x800AC254, func_800AC254) \
    X(0x800AD680, func_800AD680) \
    X(0x800AD70C, func_800AD70C) \
    X(0x800AD774, func_800AD774) \
    X(0x8009A3E8, func_8009A3E8) \
    X(0x800AC0A4, func_800AC0A4) \
    X(0x800ABEDC, func_800ABEDC) \
    X(0x800AC524, func_800AC524) \
    X(0x800ABAC8, func_800ABAC8) \
    X(0x800ABB58, func_800ABB58) \
    X(0x800ABE54, func_800ABE54) \
    X(0x800ABC30, func_800ABC30) \
    X(0x800A5624, func_800A5624) \
    X(0x800A57C4, func_800A57C4) \
    X(0x800A5854, func_800A5854) \
    X(0x8009A664, func_8009A664) \
    X(0x8009A084, func_8009A084) \
    X(0x8009B530, func_8009B530) \
    X(0x8009FC68, func_8009FC68) \
    X(0x8009DB6C, func_8009DB6C) \
    X(0x800A19B0, func_800A19B0) \
    X(0x800A9564, func_800A9564) \
    X(0x800A735C, func_800A735C) \
    X(0x800A424C, func_800A424C) \
    X(0x800A4ED8, func_800A4ED8) \
    X(0x800A4638, func_800A4638) \
    X(0x800A3FC0, func_800A3FC0) \
    X(0x800A4104, func_800A4104) \
    X(0x800A41B4, func_800A41B4) \
    X(0x800A42C8, func_800A42C8) \
    X(0x800A4BE4, func_800A4BE4) \
    X(0x800A3918, func_800A3918) \
    X(0x800A39C4, func_800A39C4) \
    X(0x800A4074, func_800A4074) \
    X(0x800A6440, func_800A6440) \
    X(0x800AC890, func_800AC890) \
    X(0x800A6514, func_800A6514) \
    X(0x800A7160, func_800A7160) \
    X(0x800A7230, func_800A7230) \
    X(0x800A6F20, func_800A6F20) \
    X(0x800AC920, func_800AC920) \
    X(0x800AC978, func_800AC978) \
    X(0x800ACB48, func_800ACB48) \
    X(0x800AC7F8, func_800AC7F8) \
    X(0x800A6670, func_800A6670) \
    X(0x800A72BC, func_800A72BC) \
    X(0x800ACC34, func_800ACC34) \
    X(0x800ACD90, func_800ACD90) \
    X(0x800A7050, func_800A7050) \
    X(0x800A70D8, func_800A70D8) \
    X(0x800A66EC, func_800A66EC) \
    X(0x800BD6F0, Main_BootProc) \
    X(0x800BD76C, Main_IdleThreadEntry) \
    X(0x800BE788, Main_Unused) \
    X(0x800C0988, func_800C0988) \
    X(0x800C0A40, func_800C0A40) \
    X(0x800C1154, func_800C1154) \
    X(0x800C1314, func_800C1314) \
    X(0x800BD8D4, func_800BD8D4) \
    X(0x800BD9D0, func_800BD9D0) \
    X(0x800BDA58, func_800BDA58) \
    X(0x800BDC70, func_800BDC70) \
    X(0x800BE510, func_800BE510) \
    X(0x800BE684, func_800BE684) \
    X(0x800BDE6C, func_800BDE6C) \
    X(0x800BE068, func_800BE068) \
    X(0x800BE4EC, func_800BE4EC) \
    X(0x800BE08C, func_800BE08C) \
    X(0x800BE0C4, func_800BE0C4) \
    X(0x800C0328, func_800C0328) \
    X(0x800C01D4, func_800C01D4) \
    X(0x800C0534, func_800C0534) \
    X(0x800C055C, func_800C055C) \
    X(0x800C0278, func_800C0278) \
    X(0x800C03C8, func_800C03C8) \
    X(0x800C0108, func_800C0108) \
    X(0x800C0194, func_800C0194) \
    X(0x800C0444, func_800C0444) \
    X(0x800C00A4, func_800C00A4) \
    X(0x80096EE0, Scheduler_CreateScheduler) \
    X(0x80097068, Scheduler_CreateSchedulerThread) \
    X(0x8009756C, Scheduler_Thread) \
    X(0x8009769C, Scheduler_HandleVideoMesg) \
    X(0x80097988, Scheduler_HandleRspMesg) \
    X(0x80097B0C, Scheduler_HandleRdpMesg) \
    X(0x80097BDC, Scheduler_IsTaskReady) \
    X(0x80097C5C, Scheduler_IsTaskComplete) \
    X(0x80097D44, Scheduler_AppendTask) \
    X(0x80097DDC, Scheduler_ExecuteTask) \
    X(0x80097F04, Scheduler_RspTaskYield) \
    X(0x80097F78, Scheduler_ScheduleTask) \
    X(0x800970CC, func_800970CC) \
    X(0x80097150, func_80097150) \
    X(0x800971D4, func_800971D4) \
    X(0x80097258, func_80097258) \
    X(0x800972DC, func_800972DC) \
    X(0x800972FC, func_800972FC) \
    X(0x8009731C, Scheduler_RemoveClient) \
    X(0x80097408, func_80097408) \
    X(0x80097420, func_80097420) \
    X(0x80097498, func_80097498) \
    X(0x800974C0, func_800974C0) \
    X(0x800983B0, InitScheduler) \
    X(0x800984B4, CreateSchedulerThread) \
    X(0x800984F0, func_800984F0) \
    X(0x800985BC, func_800985BC) \
    X(0x80098688, func_80098688) \
    X(0x80098754, func_80098754) \
    X(0x80098AD8, func_80098AD8) \
    X(0x800989BC, func_800989BC) \
    X(0x80098894, func_80098894) \
    X(0x80098928, func_80098928) \
    X(0x800993AC, func_800993AC) \
    X(0x8009908C, CreateGfxTask) \
    X(0x80099450, func_80099450) \
    X(0x80099520, func_80099520) \
    X(0x80098820, func_80098820) \
    X(0x80098868, func_80098868) \
    X(0x80099660, func_80099660) \
    X(0x80098BB8, func_80098BB8) \
    X(0x80098BF4, func_80098BF4) \
    X(0x80098C1C, func_80098C1C) \
    X(0x80098C40, func_80098C40) \
    X(0x80098C64, func_80098C64) \
    X(0x80098C8C, func_80098C8C) \
    X(0x80098CB0, func_80098CB0) \
    X(0x80098CD8, func_80098CD8) \
    X(0x80098CFC, func_80098CFC) \
    X(0x80098D24, Update_ControllerRaw) \
    X(0x800AD800, ContThread_InitControllers) \
    X(0x800AD9A0, ContThread) \
    X(0x800AE0C0, ContPak_SetPfsCodes) \
    X(0x800AE348, ContPak_SetPakInitializationAttempts) \
    X(0x800AE398, ContPak_GetPakInitilizationResult) \
    X(0x800AE580, ContPak_GetAvailableSlots) \
    X(0x800AE5F0, ContPak_SetFileDeleteParams) \
    X(0x800AE7FC, ContPak_GetDeleteFileResult) \
    X(0x800AE880, ContPak_SetOpenFileParams) \
    X(0x800AEA0C, ContPak_GetOpenFileResult) \
    X(0x800AEA98, ContPak_SetFileFindParams) \
    X(0x800AEBF4, ContPak_GetFindFileResult) \
    X(0x800AEC80, ContPak_SetFileWriteParams) \
    X(0x800AEDE8, ContPak_GetWriteFileResult) \
    X(0x800AEE6C, ContPak_SetFileReadParams) \
    X(0x800AEFD4, ContPak_GetReadFileResult) \
    X(0x800AE0EC, ContPak_InitializePak) \
    X(0x800AE40C, ContPak_UpdateFilesState) \
    X(0x800AE664, ContPak_DeleteFile) \
    X(0x800AE904, ContPak_OpenFile) \
    X(0x800AEB14, ContPak_FindFile) \
    X(0x800AED0C, ContPak_WriteFile) \
    X(0x800AEEF8, ContPak_ReadFile) \
    X(0x800ADED0, ContPak_FindPfsSlot) \
    X(0x800AE01C, ContPak_GetPfsFile) \
    X(0x800C4468, func_800C4468) \
    X(0x800C4E40, func_800C4E40) \
    X(0x800C56FC, func_800C56FC) \
    X(0x800C6098, __osPackResetData) \
    X(0x800CE7B0, func_800CE7B0) \
    X(0x800CF5D4, func_800CF5D4) \
    X(0x800C5C74, __osPfsDeclearPage) \
    X(0x800C5ED8, __osClearPage) \
    X(0x800C6EC0, __osPfsReleasePages) \
    X(0x800C70F8, __osBlockSum) \
    X(0x800C71E8, func_800C71E8) \
    X(0x800CCC80, bcopy_recomp) \
    X(0x800CD660, __osSumcalc) \
    X(0x800CD6BC, __osIdCheckSum) \
    X(0x800D4630, bzero_recomp) \
    X(0x800D46D0, __osSetHWIntrRoutine) \
    X(0x800C15C0, MtxUtil_InitStack) \
    X(0x800C1680, MtxUtil_PushCopy) \
    X(0x800C1754, MtxUtil_PushIdentity) \
    X(0x800C1850, MtxUtil_Identity) \
    X(0x800C1908, MtxUtil_ClearTranslation) \
    X(0x800C197C, MtxUtil_ClearRotation) \
    X(0x800C1A28, MtxUtil_Pop) \
    X(0x800C1A84, MtxUtil_CopyCurrent) \
    X(0x800C1AF4, MtxUtil_SetCurrent) \
    X(0x800C1B64, func_800C1B64) \
    X(0x800C1D0C, func_800C1D0C) \
    X(0x800C1D44, func_800C1D44) \
    X(0x800C2070, func_800C2070) \
    X(0x800C2304, MtxUtil_TranslateLocal) \
    X(0x800C23E8, MtxUtil_RotateX) \
    X(0x800C25B8, MtxUtil_RotateY) \
    X(0x800C2780, MtxUtil_RotateZ) \
    X(0x800C2948, MtxUtil_ScaleAxes) \
    X(0x800C2AE8, MtxUtil_GetCurrentFromMtxF) \
    X(0x800C2B20, MtxUtil_SetCurrentFromMtx) \
    X(0x800C2B58, MtxUtil_Copy) \
    X(0x800C2BDC, MtxUtil_CopyMtxFTranslationRow) \
    X(0x800C2C84, MtxUtil_CopyOrientation) \
    X(0x800C2D08, MtxUtil_MtxToMtxF) \
    X(0x800C2D6C, MtxUtil_MtxFToMtx) \
    X(0x800C2DD0, MtxUtil__MtxFToMtx) \
    X(0x800C2F1C, MtxUtil__MtxToMtxF) \
    X(0x800C3070, MathUtil_Sinf) \
    X(0x800C3338, MathUtil_Cosf) \
    X(0x800C3650, func_800C3650) \
    X(0x800C3808, func_800C3808) \
    X(0x800C3874, func_800C3874) \
    X(0x800C38F4, func_800C38F4) \
    X(0x800C3A34, func_800C3A34) \
    X(0x800C3BC4, MathUtil_MultiplyVec3fComponents) \
    X(0x800C3C08, MathUtil_GetDistance2D) \
    X(0x800C3C80, MathUtil_GetDistanceIfWithinRadius) \
    X(0x800C3D70, func_800C3D70) \
    X(0x800C3F2C, func_800C3F2C) \
    X(0x800C4240, guRandom) \
    X(0x800C42A0, sqrtf_recomp) \
    X(0x800CAE10, __sinf_recomp) \
    X(0x80096B38, func_80096B38) \
    X(0x80096C6C, func_80096C6C) \
    X(0x80096D40, func_80096D40) \
    X(0x80096E58, func_80096E58) \
    X(0x80096EB0, func_80096EB0) \
    X(0x800BCCE4, func_800BCCE4) \
    X(0x800BCB10, func_800BCB10) \
    X(0x800BCB54, func_800BCB54) \
    X(0x800BCBF8, func_800BCBF8) \
    X(0x800BCF78, func_800BCF78) \
    X(0x800BD620, func_800BD620) \
    X(0x800BD664, func_800BD664) \
    X(0x800BD6B0, func_800BD6B0) \
    X(0x800BD6C8, func_800BD6C8) \
    X(0x8008E5A0, func_8008E5A0) \
    X(0x8008E630, func_8008E630) \
    X(0x8008EAA8, func_8008EAA8) \
    X(0x8008EC8C, func_8008EC8C) \
    X(0x8008ECAC, func_8008ECAC) \
    X(0x8008ECE4, func_8008ECE4) \
    X(0x8008ED4C, func_8008ED4C) \
    X(0x80090728, func_80090728) \
    X(0x80090754, func_80090754) \
    X(0x800906F8, func_800906F8) \
    X(0x80090A38, func_80090A38) \
    X(0x80095E78, func_80095E78) \
    X(0x80095F9C, func_80095F9C) \
    X(0x800962B0, func_800962B0) \
    X(0x80096374, func_80096374) \
    X(0x80096474, func_80096474) \
    X(0x800967D8, func_800967D8) \
    X(0x80096198, func_80096198) \
    X(0x800960E8, func_800960E8) \
    X(0x800961C4, func_800961C4) \
    X(0x80096250, func_80096250) \
    X(0x80090C94, func_80090C94) \
    X(0x80090D34, func_80090D34) \
    X(0x80090DC0, func_80090DC0) \
    X(0x8009600C, func_8009600C) \
    X(0x80090A7C, func_80090A7C) \
    X(0x80090E58, func_80090E58) \
    X(0x80091A04, func_80091A04) \
    X(0x80091E34, func_80091E34) \
    X(0x80093B30, func_80093B30) \
    X(0x80094230, func_80094230) \
    X(0x8009230C, func_8009230C) \
    X(0x80090784, func_80090784) \
    X(0x800908A0, func_800908A0) \
    GAME_AUDIO_FUNCTION_LIST(X) \
    GAME_AUDIO_PLAYER_FUNCTION_LIST(X) \
    GAME_AUDIO_DRIVER_FUNCTION_LIST(X)

// The audio library's routines with known addresses, and the filter handlers its records keep
// (placed beside them; the constants in the filter headers name the same addresses).
#define GAME_AUDIO_FUNCTION_LIST(X) \
    X(0x800B937C, func_800B937C) \
    X(0x800B9068, func_800B9068) \
    X(0x800D0750, func_800D0750) \
    X(0x800D1214, func_800D1214) \
    X(0x800D13E4, static_5_800D13E4) \
    X(0x800D167C, static_5_800D167C) \
    X(0x800D1A00, alAdpcmPull) \
    X(0x800D1A40, alRaw16Pull) \
    X(0x800D1A80, alLoadParam) \
    X(0x800D1AC0, alResamplePull) \
    X(0x800D1B00, alResampleParam) \
    X(0x800D1B40, alEnvmixerPull) \
    X(0x800D1B80, alEnvmixerParam) \
    X(0x800D1BC0, alAuxBusPull) \
    X(0x800D1C00, alAuxBusParam) \
    X(0x800D1C40, alMainBusPull) \
    X(0x800D1C80, alMainBusParam) \
    X(0x800D1CC0, alSavePull) \
    X(0x800D1D00, alSaveParam) \
    X(0x800D1D40, alFxPull) \
    X(0x800D1D80, alFxParam) \
    X(0x800D1DC0, alFxParamHdl)

// The players, sequence readers and oscillators with known addresses (the MIDI player's
// handler address, 0x800D2FEC, holds no function).
#define GAME_AUDIO_PLAYER_FUNCTION_LIST(X) \
    X(0x800BB640, AudioDriver_InitOsc) \
    X(0x800BBBBC, AudioDriver_UpdateOsc) \
    X(0x800BC4A4, AudioDriver_StopOsc) \
    X(0x800C82F0, static_5_800C82F0) \
    X(0x800C85A0, func_800C85A0) \
    X(0x800C85DC, static_5_800C85DC) \
    X(0x800C87AC, static_5_800C87AC) \
    X(0x800C8FDC, func_800C8FDC) \
    X(0x800C9840, func_800C9840) \
    X(0x800C98CC, func_800C98CC) \
    X(0x800CA320, func_800CA320) \
    X(0x800CA3E4, static_5_800CA3E4) \
    X(0x800D252C, func_800D252C) \
    X(0x800D27CC, func_800D27CC) \
    X(0x800D63E8, static_5_800D63E8) \
    X(0x800D6868, func_800D6868) \
    X(0x800D68B8, static_5_800D68B8)

// The event system and the debug overlays.
#define GAME_EVENT_FUNCTION_LIST(X) \
    X(0x8000B7A0, func_8000B7A0) \
    X(0x8000BDDC, func_8000BDDC) \
    X(0x8000BB00, func_8000BB00) \
    X(0x8000BC7C, func_8000BC7C) \
    X(0x8000C3B0, func_8000C3B0) \
    X(0x8000D580, func_8000D580) \
    X(0x8000DB14, func_8000DB14) \
    X(0x8000DD94, func_8000DD94) \
    X(0x8000C584, func_8000C584) \
    X(0x8000C778, func_8000C778) \
    X(0x8000CC44, func_8000CC44) \
    X(0x8000CFE4, func_8000CFE4) \
    X(0x8000D5A8, func_8000D5A8) \
    X(0x8000D688, func_8000D688) \
    X(0x8000D74C, func_8000D74C) \
    X(0x8000D90C, func_8000D90C) \
    X(0x8000D934, func_8000D934) \
    X(0x8000DA44, func_8000DA44) \
    X(0x8000DDE0, func_8000DDE0) \
    X(0x8000DE84, func_8000DE84) \
    X(0x8000E524, func_8000E524) \
    X(0x8000E678, func_8000E678) \
    X(0x8000F53C, func_8000F53C) \
    X(0x8000F598, func_8000F598) \
    X(0x80015BD0, func_80015BD0) \
    X(0x8000E3D4, func_8000E3D4) \
    X(0x8000E9F8, func_8000E9F8) \
    X(0x8000F4B0, func_8000F4B0) \
    X(0x8000E7E4, func_8000E7E4) \
    X(0x8000FCD8, func_8000FCD8) \
    X(0x8000FE48, func_8000FE48) \
    X(0x80010150, func_80010150) \
    X(0x80010460, func_80010460) \
    X(0x80010734, func_80010734) \
    X(0x800108B8, func_800108B8) \
    X(0x80011040, func_80011040) \
    X(0x8000F624, func_8000F624) \
    X(0x8000F9D0, func_8000F9D0) \
    X(0x80010AC8, func_80010AC8) \
    X(0x80014F38, func_80014F38) \
    X(0x80014BD4, func_80014BD4) \
    X(0x800111E8, func_800111E8) \
    X(0x8001173C, func_8001173C) \
    X(0x80011A0C, func_80011A0C) \
    X(0x800131F4, func_800131F4) \
    X(0x80011B88, func_80011B88) \
    X(0x80012164, func_80012164) \
    X(0x800123AC, func_800123AC) \
    X(0x80011F7C, func_80011F7C) \
    X(0x80012068, func_80012068) \
    X(0x800124B8, func_800124B8) \
    X(0x80012634, func_80012634) \
    X(0x8001292C, func_8001292C) \
    X(0x80013474, func_80013474) \
    X(0x80012798, func_80012798) \
    X(0x800129FC, func_800129FC) \
    X(0x80012E7C, func_80012E7C) \
    X(0x80013398, func_80013398) \
    X(0x80013624, func_80013624) \
    X(0x800139B8, func_800139B8) \
    X(0x80013AFC, func_80013AFC) \
    X(0x80013F04, func_80013F04) \
    X(0x800140D8, func_800140D8) \
    X(0x80014228, func_80014228) \
    X(0x80015C30, func_80015C30) \
    X(0x800145D4, func_800145D4) \
    X(0x80015D74, func_80015D74) \
    X(0x80014A80, func_80014A80) \
    X(0x80013C90, func_80013C90) \
    X(0x80013FEC, func_80013FEC) \
    X(0x80014C70, func_80014C70) \
    X(0x80015B6C, func_80015B6C) \
    X(0x80014B5C, func_80014B5C) \
    X(0x800B55B0, func_800B55B0) \
    X(0x800B56F0, func_800B56F0) \
    X(0x800B5730, func_800B5730) \
    X(0x800B57B0, func_800B57B0) \
    X(0x800B5AA0, func_800B5AA0) \
    X(0x800B5AF0, func_800B5AF0) \
    X(0x800B5E90, func_800B5E90) \
    X(0x800B8104, func_800B8104) \
    X(0x800B5FB4, func_800B5FB4) \
    X(0x800B8398, func_800B8398) \
    X(0x800B81B4, func_800B81B4) \
    X(0x800B82D8, func_800B82D8) \
    X(0x800B80A4, func_800B80A4) \
    X(0x800B69C4, func_800B69C4) \
    X(0x800B6A00, func_800B6A00) \
    X(0x800B7510, func_800B7510) \
    X(0x800B7678, func_800B7678) \
    X(0x800B7788, func_800B7788) \
    X(0x800B77D8, func_800B77D8) \
    X(0x800B7B94, func_800B7B94) \
    X(0x800B7C4C, func_800B7C4C) \
    X(0x800B7D20, func_800B7D20) \
    X(0x800B7DCC, func_800B7DCC) \
    X(0x800B7EA4, func_800B7EA4) \
    X(0x800B79FC, func_800B79FC) \
    X(0x800B7F2C, func_800B7F2C) \
    X(0x800B7FCC, func_800B7FCC) \
    X(0x800B8038, func_800B8038) \
    X(0x800B75EC, func_800B75EC) \
    X(0x800B6B18, func_800B6B18) \
    X(0x800B6CC8, func_800B6CC8) \
    X(0x800B6E04, func_800B6E04) \
    X(0x800B73DC, func_800B73DC) \
    X(0x800B749C, func_800B749C) \
    X(0x80033788, func_80033788) \
    X(0x800338D0, func_800338D0)

// The character state and the rules' functions (the predicates are listed with their expressions).
#define GAME_RULES_FUNCTION_LIST(X) \
    X(0x8005D150, func_8005D150) \
    X(0x8005D394, func_8005D394) \
    X(0x8005D2B0, func_8005D2B0) \
    X(0x8005D6BC, func_8005D6BC) \
    X(0x8005F01C, func_8005F01C) \
    X(0x8005F064, func_8005F064) \
    X(0x8005F0DC, func_8005F0DC) \
    X(0x8005F268, func_8005F268) \
    X(0x8005F31C, func_8005F31C) \
    X(0x80061348, func_80061348) \
    X(0x80061488, func_80061488) \
    X(0x800615C8, func_800615C8) \
    X(0x80061708, func_80061708) \
    X(0x80061840, func_80061840) \
    X(0x80061030, func_80061030) \
    X(0x800611EC, func_800611EC) \
    X(0x8005F410, func_8005F410) \
    X(0x8005FC18, func_8005FC18)

// The audio thread's entry, the sound emitter's process functions and the game audio calls
// with known addresses.
#define GAME_AUDIO_DRIVER_FUNCTION_LIST(X) \
    X(0x800B8A7C, AudioMgr_AudioThread) \
    X(0x800B84F0, func_800B84F0) \
    X(0x800B8F6C, func_800B8F6C) \
    X(0x800B9000, func_800B9000) \
    X(0x800B9568, func_800B9568) \
    X(0x800B9CEC, func_800B9CEC) \
    X(0x800B9DD4, func_800B9DD4) \
    X(0x800B9E88, func_800B9E88) \
    X(0x800B9F48, func_800B9F48) \
    X(0x800BA244, func_800BA244) \
    X(0x800BA748, func_800BA748) \
    X(0x800BADA8, func_800BADA8) \
    X(0x800BB16C, func_800BB16C) \
    X(0x800BB24C, func_800BB24C) \
    X(0x800BB448, func_800BB448) \
    X(0x800BB4B4, func_800BB4B4) \
    X(0x800BB4DC, func_800BB4DC) \
    X(0x800BB578, func_800BB578) \
    X(0x80021FF8, func_80021FF8) \
    X(0x8002206C, func_8002206C) \
    X(0x800220F4, func_800220F4) \
    X(0x80022124, func_80022124) \
    X(0x80031C90, func_80031C90) \
    X(0x80031D94, func_80031D94) \
    X(0x80031E3C, func_80031E3C) \
    X(0x80031FF4, func_80031FF4)
// clang-format on

#endif
