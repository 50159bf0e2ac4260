// Controller records: the console's last pad samples turned once per frame into held,
// newly pressed and auto-repeat words and a scaled stick, for four controllers. Also the
// game's older direct polling on the calling thread and the stick-range setters.
#ifndef GAME_CONTROLLER_H
#define GAME_CONTROLLER_H

#include "game/kit/guest.h"
#include "game/system/os_records.h"

namespace game {

struct ControllerRecord {
    static constexpr uint32_t kSize = 40;
    static constexpr Field<uint32_t> absent{0x00};
    static constexpr Field<uint16_t> held{0x04};
    static constexpr Field<uint16_t> pressed{0x06};
    static constexpr Field<uint16_t> repeat{0x08};
    static constexpr Field<uint16_t> repeat_reference{0x0A};
    static constexpr Field<float> repeat_timer{0x0C};
    static constexpr Field<float> stick_x{0x10};
    static constexpr Field<float> stick_y{0x14};
    static constexpr Field<float> range_x{0x18};
    static constexpr Field<float> range_y{0x1C};
};
static_assert(fits<ControllerRecord>(ControllerRecord::range_y));

inline constexpr uint32_t kControllerCount = 4;
inline constexpr GlobalRecords<ControllerRecord, kControllerCount> Controllers{0x80180DA8};
inline constexpr GlobalRecords<OSContPad, kControllerCount> PadSamples{0x80182558};
inline constexpr GlobalRecords<OSContStatus, kControllerCount> ControllerStatus{0x80182540};
inline constexpr Global<uint8_t> ControllerPlugPattern{0x8018127C};
inline constexpr Global<float> DefaultStickRangeX{0x80180E50}, DefaultStickRangeY{0x80180E5C};

inline constexpr float kStickFullDeflection = 80.0f;
inline constexpr float kDefaultStickRange = 70.0f;
inline constexpr float kRepeatDelay = 10.0f;
inline constexpr float kRepeatInterval = 5.0f;

// The console button bit each logical button stands for.
inline constexpr Global<uint16_t> ButtonMask_A{0x80180FF4}, ButtonMask_B{0x8018101C}, ButtonMask_Z{0x801810F2},
    ButtonMask_Start{0x801811A4}, ButtonMask_DUp{0x80180E68}, ButtonMask_DDown{0x80180E74},
    ButtonMask_DLeft{0x80180EC0}, ButtonMask_DRight{0x80180EEC}, ButtonMask_L{0x80181038}, ButtonMask_R{0x80181042},
    ButtonMask_CUp{0x801811AC}, ButtonMask_CDown{0x80181258}, ButtonMask_CLeft{0x80181260},
    ButtonMask_CRight{0x8018126C};

// Serial-interface queue of the direct polling.
inline constexpr GuestAddr DirectPollQueue = 0x80182500u;
inline constexpr GuestAddr DirectPollBuffer = 0x8018252Cu;

// Gives the logical buttons their default console bits and the default stick ranges.
void set_default_buttons(uint8_t* rdram);
// Converts the pad samples into the four records (shared by both polling paths).
void convert_pad_samples(uint8_t* rdram);

}  // namespace game

extern "C" {
void Update_ControllerRaw(uint8_t* rdram, recomp_context* ctx);
void Main_ContInit(uint8_t* rdram, recomp_context* ctx);
void Main_UpdateControllers(uint8_t* rdram, recomp_context* ctx);
void Main_SetContRawStickScale(uint8_t* rdram, recomp_context* ctx);
void Main_SetContStickScale(uint8_t* rdram, recomp_context* ctx);
}

#endif
