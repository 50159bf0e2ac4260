// The process table: 32 game-object records in one fixed table, each with a type whose init
// and update functions come from a table in the game's data; clear, create, find, the free of
// the non-persistent records and the main pass that updates every active record once a frame.
#ifndef GAME_PROCESS_H
#define GAME_PROCESS_H

#include "game/graphics/gfx_objects.h"
#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// A game object. Its first 352 bytes are a GfxObject, so it draws like any graphics object;
// the type owns the state word and every byte after the type word.
struct Process {
    static constexpr uint32_t kSize = 568;
    static constexpr SubRecord<GfxObject> object{0x000};
    static constexpr Field<uint32_t> flags{0x1A0};
    static constexpr Field<int32_t> type{0x1A4};
    static constexpr Field<uint32_t> state{0x1A8};
    static constexpr Field<float> sprite_width{0x1B0}, sprite_height{0x1B4};  // a text sprite's texture size
    static constexpr Field<uint32_t> event_data{0x20C};  // the event controller's EventControlRecord
};
static_assert(fits<Process>(Process::object));
static_assert(fits<Process>(Process::event_data));

namespace process_flag {
inline constexpr uint32_t kActive = 0x1, kPersistent = 0x2, kFreeAtNextPass = 0x4, kResident = 0x8;
}
// State-word bits of the resident transition types.
namespace process_state {
inline constexpr uint32_t kRunning = 0x1, kExitFinished = 0x2, kHold = 0x4, kTransitionBits = 0x7;
inline constexpr uint32_t kNeverArmed = 0x8;  // the fade overlay's, until its first fade
}

inline constexpr uint32_t kProcessCount = 32;
inline constexpr GlobalRecords<Process, kProcessCount> ProcessTable{0x80156C20};
inline constexpr Global<uint32_t> LastCreatedProcess{0x80156C10};

// One entry per type in the game's data: init and update addresses (0 = none).
struct ProcessType {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<uint32_t> init{0x0};
    static constexpr Field<uint32_t> update{0x4};
};
inline constexpr GuestAddr ProcessTypeTable = 0x800DDB70u;

// Results of the creation.
inline constexpr int32_t kProcessCreated = 0;
inline constexpr int32_t kProcessNoInit = 1;
inline constexpr int32_t kProcessRefused = -1;  // no free slot, a refused init or a bad type

// What a type's entry names at `field`: no function (address 0), a translated function, or a
// bad type (a negative type, an entry outside guest memory or an address with no translated
// function), which is refused with a warning unless `report` is false (a caller that reports
// it once itself).
struct TypeFunction {
    bool bad = false;
    uint32_t address = 0;
    recomp_func_t* func = nullptr;
};
TypeFunction process_type_function(uint8_t* rdram, int32_t type, Field<uint32_t> field, bool report = true);

}  // namespace game

extern "C" {
void func_800044BC(uint8_t* rdram, recomp_context* ctx);  // clear the table
void func_80004654(uint8_t* rdram, recomp_context* ctx);  // create
void func_800045AC(uint8_t* rdram, recomp_context* ctx);  // find by type
void func_80004510(uint8_t* rdram, recomp_context* ctx);  // free the non-persistent records
void func_80002824(uint8_t* rdram, recomp_context* ctx);  // main pass
}

#endif
