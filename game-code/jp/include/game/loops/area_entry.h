// Area entry: winds the previous area down, runs the entry event, reads the new area's set-up
// stream (header, view section, Process list, scene word), loads the area view and the
// message-window graphics, builds the area's contents and arms the entry transition.
#ifndef GAME_AREA_ENTRY_H
#define GAME_AREA_ENTRY_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// The AreaDirectory in the game's data: a count, then one record per area.
inline constexpr Global<uint32_t> AreaDirectoryCount{0x800E1148};
struct AreaDirectoryRecord {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint32_t> id1{0x0}, id2{0x4};
    static constexpr Field<uint32_t> stream{0x8};  // the area's set-up stream
};
static_assert(fits<AreaDirectoryRecord>(AreaDirectoryRecord::stream));
inline constexpr GuestAddr AreaDirectoryRecords = 0x800E114Cu;
// The five header words in front of a stream's view section.
inline constexpr uint32_t kSetupHeaderBytes = 10;

inline constexpr Global<int16_t> AreaViewFlag{0x801A7228};
inline constexpr Global<int32_t> PreviousBgmId{0x800F18EC};
inline constexpr Global<uint32_t> AreaSetupWord{0x801A8E44};
inline constexpr Global<int16_t> CharacterState{0x80180664};

// The result of the area entry for an area it cannot enter.
inline constexpr int32_t kAreaEntryFailed = 1;

}  // namespace game

extern "C" {
void func_80004410(uint8_t* rdram, recomp_context* ctx);  // find an area's directory record
void func_80002F20(uint8_t* rdram, recomp_context* ctx);  // area entry
}

#endif
