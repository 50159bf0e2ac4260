// Opcodes of the audio command list: bits 24-30 of a command's first word. The microcode's
// dispatch, its tests and the game's audio library all build and read commands with these.
#ifndef RSP_AUDIO_COMMANDS_H
#define RSP_AUDIO_COMMANDS_H

#include <cstdint>

inline constexpr uint32_t ACMD_NOOP = 0;
inline constexpr uint32_t ACMD_ADPCM = 1;
inline constexpr uint32_t ACMD_CLEARBUFF = 2;
inline constexpr uint32_t ACMD_ENVMIXER = 3;
inline constexpr uint32_t ACMD_LOADBUFF = 4;
inline constexpr uint32_t ACMD_RESAMPLE = 5;
inline constexpr uint32_t ACMD_SAVEBUFF = 6;
inline constexpr uint32_t ACMD_SEGMENT = 7;
inline constexpr uint32_t ACMD_SETBUFF = 8;
inline constexpr uint32_t ACMD_SETVOL = 9;
inline constexpr uint32_t ACMD_DMEMMOVE = 10;
inline constexpr uint32_t ACMD_LOADADPCM = 11;
inline constexpr uint32_t ACMD_MIXER = 12;
inline constexpr uint32_t ACMD_INTERLEAVE = 13;
inline constexpr uint32_t ACMD_POLEF = 14;
inline constexpr uint32_t ACMD_SETLOOP = 15;

// One command of the list: two big-endian words, the opcode in bits 24-30 of the first.
struct AudioCommand {
    uint32_t w0 = 0, w1 = 0;
    bool operator==(const AudioCommand&) const = default;
};

// The per-voice records in guest RAM that a command reads and writes whole (by DMA, so at the
// address rounded down to 8 bytes): the decoder's last sixteen samples (also the loop state's
// layout), the resampler's position and input, the envelope mixer's volumes and ramps, and the
// pole filter's history.
struct AdpcmState {
    static constexpr uint32_t kSize = 32;
};
struct ResamplerState {
    static constexpr uint32_t kSize = 32;
};
struct EnvMixerState {
    static constexpr uint32_t kSize = 80;
};
struct PoleFilterState {
    static constexpr uint32_t kSize = 8;
};

// A command's first word: the opcode in bits 24-30 and 24 bits of operands.
constexpr uint32_t acmd_word(uint32_t opcode, uint32_t operands) { return (opcode << 24) | (operands & 0xFFFFFFu); }
constexpr uint32_t acmd_opcode(uint32_t w0) { return (w0 >> 24) & 0x7Fu; }

#endif
