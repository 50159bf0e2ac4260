// An area's event: the controller that holds the event's memory, the event program that picks
// script and area from the event flags, and the EventProcess that plays the script.
#ifndef GAME_EVENTS_EVENT_DATA_H
#define GAME_EVENTS_EVENT_DATA_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// The controller's record, from the event's temporary heap (the controller's +0x20C).
struct EventControlRecord {
    static constexpr uint32_t kSize = 32;
    static constexpr Field<uint32_t> process{0x00};  // the EventProcess, 0 = none
    static constexpr Field<uint32_t> program_offset{0x04};
    static constexpr Field<uint32_t> program{0x08};
    static constexpr Field<uint32_t> cursor{0x0C};
    static constexpr Field<uint32_t> end{0x10};
    static constexpr Field<uint16_t> bits{0x14};
    static constexpr Field<int16_t> key0{0x16}, key1{0x18}, key2{0x1A};
    static constexpr Field<int16_t> area_a{0x1C}, area_b{0x1E};
};
static_assert(fits<EventControlRecord>(EventControlRecord::area_b));

namespace control_bit {
inline constexpr uint16_t kProgramLoaded = 0x1, kRequestArea = 0x2;
}

inline constexpr int32_t kEventProcessType = 2;
inline constexpr int32_t kEventControllerType = 3;

// The event's two decompressed string blocks (the heap area's word is EventDataBlocks).
inline constexpr Global<uint32_t> EventStringBlockA{0x801A3070}, EventStringBlockB{0x801A3078};
inline constexpr GuestAddr kEventStringAssetA = 0x80981A00u, kEventStringAssetB = 0x80996A20u;

// Key tables: 12-byte entries, k0 -1 ends the table; a script's start is in words.
struct EventKeyEntry {
    static constexpr uint32_t kSize = 12;
    static constexpr Field<int16_t> k0{0}, k1{2}, k2{4};
    static constexpr Field<uint32_t> start{8};
};
static_assert(fits<EventKeyEntry>(EventKeyEntry::start));

// Program index: 8-byte entries, number -1 ends the index.
struct EventProgramEntry {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<int16_t> number{0};
    static constexpr Field<uint32_t> offset{4};
};
static_assert(fits<EventProgramEntry>(EventProgramEntry::offset));

// Two table sets: keys below 500 and event numbers below 500 use the first.
inline constexpr int32_t kSecondTableSet = 500;
struct EventTables {
    GuestAddr keys, scripts, index, programs;
};
inline constexpr EventTables kEventTables[2] = {{0x80947340u, 0x80949150u, 0x80990020u, 0x80990180u},
                                                {0x80993AE0u, 0x80993C00u, 0x809973B0u, 0x809973D0u}};
inline const EventTables& event_tables(int32_t key_or_number) { return kEventTables[key_or_number < kSecondTableSet ? 0 : 1]; }

// Event option and state bits of AreaStateFlags.
namespace event_bit {
inline constexpr int16_t kShowFlags = 0x1000, kRunInSequence = 0x2000, kEventHeld = 0x4000;
}
// GameStateFlags bit a successful controller init sets for the area loader.
inline constexpr int16_t kEventEntryPending = 0x0200;
// Event flag a script sets to keep the sound effects across the end of its event.
inline constexpr int32_t kKeepSoundsFlag = 512;
// Bound of a search through a key table or program index that lacks its end entry: the
// tables' space in the event assets holds at most 640 entries.
inline constexpr int32_t kMaxIndexEntries = 1024;

// ROM address of an event-asset virtual address.
uint32_t event_rom(uint8_t* rdram, recomp_context* ctx, GuestAddr virtual_address);
// Index of the first entry of the set's key table whose three keys match, or -1; the search
// stops after the entry whose k0 is -1 (or, in a table without its end, after kMaxIndexEntries).
int32_t find_event_key(uint8_t* rdram, recomp_context* ctx, const EventTables& t, int16_t k0, int16_t k1, int16_t k2);
// The script start (in words from the script data) of a key table entry.
uint32_t event_key_start(uint8_t* rdram, recomp_context* ctx, const EventTables& t, uint32_t entry);

}  // namespace game

extern "C" {
void func_8000B7A0(uint8_t* rdram, recomp_context* ctx);  // controller init
void func_8000BDDC(uint8_t* rdram, recomp_context* ctx);  // start the area's event
void func_8000BB00(uint8_t* rdram, recomp_context* ctx);  // re-arm
void func_8000BC7C(uint8_t* rdram, recomp_context* ctx);  // re-arm without an EventProcess
void func_8000C3B0(uint8_t* rdram, recomp_context* ctx);  // unload
void func_8000D580(uint8_t* rdram, recomp_context* ctx);  // EventProcess init
void func_8000DB14(uint8_t* rdram, recomp_context* ctx);  // EventProcess update
void func_8000DD94(uint8_t* rdram, recomp_context* ctx);  // stop the EventProcess
void func_8000C584(uint8_t* rdram, recomp_context* ctx);  // load program a1 into record a0
void func_8000C778(uint8_t* rdram, recomp_context* ctx);  // build a program from the script key
void func_8000CC44(uint8_t* rdram, recomp_context* ctx);  // run the program to its next stop
void func_8000CFE4(uint8_t* rdram, recomp_context* ctx);  // skip to word a1
}

#endif
