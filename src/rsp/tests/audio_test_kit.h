// Test kit for the audio microcode: guest RAM, the synthetic data image, command encoders and a
// task runner that does what the runtime's task runner does before each task.
//
// The synthetic data image (the game's real image comes from its ROM and is not available):
//   0x000  K00: eight s16 (0, 0, 0, 0, K, W, K6, 0)
//            K  = 0x0020  ADPCM rescale: y = S * 32 >> 16 = S >> 11 (codebooks are Q11)
//            W  = 0x0800  ADPCM weight of a sample's own code (1.0 in Q11)
//            K6 = 0x7FFF  factor on what a mixed-into buffer already holds (~1.0 in Q15)
//   0x010  dispatch table: 16 entries 0x1000 + 0x40 * opcode (never executed, only reported)
//   0x030  ADPCM code masks 0xF000, 0x0F00, 0x00F0, 0x000F
//   0x038  ADPCM code factors 1, 16, 256, 4096 (each code lands in bits 15-12 of its lane)
//   0x040  K40 = 2, 4, ..., 16        next-pass step: output k of the next pass is (k + 1)
//                                     pitch steps after output 7 of this pass
//   0x050  K50 = 1 x 8                 unit weight (resampler positions, envelope start volume)
//   0x060  K60 = 0, 0, 2, 0, 8, 0, 0, 0  fraction carry-in 0, 2 bytes per sample, 8 bytes
//                                     per coefficient row
//   0x070  K70/K80/K90/KA0: selection masks, lane j takes pair sum T(j) (1 at lane j mod 4
//          of the matching vector, 0 elsewhere)
//   0x0B0  KB0 = 0x2000 * k           envelope start: position k is k/8 of one rate step in
//   0x0C0  resampler coefficient table: 64 rows of four s16 Q15 cubic (Catmull-Rom) weights,
//          row r for the fraction r/64 between taps 1 and 2
//   0x2C0  the rest of the image up to 0xF7F: filler bytes 0xA5 (nothing may depend on them)
// The pitch is Q1.15 (0x8000 = 1.0): output k of a task sits at F0 + 2 * pitch * k in 16.16
// positions of the input stream (four saved samples followed by the input buffer).
#ifndef RSP_TESTS_AUDIO_TEST_KIT_H
#define RSP_TESTS_AUDIO_TEST_KIT_H

#include <cstdint>
#include <string>
#include <vector>

#include "rsp/audio_commands.h"
#include "rsp/audio_microcode.h"
#include "rsp/dmem.h"

namespace rsp::test {

inline constexpr int16_t kImageK = 0x0020;
inline constexpr int16_t kImageW = 0x0800;
inline constexpr int16_t kImageK6 = 0x7FFF;
inline constexpr uint32_t kImageSize = 0xF80;

// The synthetic image as big-endian bytes (0xF80 of them).
const std::vector<uint8_t>& synthetic_image();
// Coefficient row r (four Q15 weights) of the resampler table.
void resample_row(unsigned r, int16_t out[4]);

// 17 MiB of guest RAM: every address an audio DMA can reach (24-bit RDRAM addresses plus a
// transfer) lies inside it.
class GuestRam {
public:
    GuestRam();
    uint8_t* data() { return mem_.data(); }
    // Physical address p is the guest address 0x80000000 + p.
    void write_bytes(uint32_t phys, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> read_bytes(uint32_t phys, uint32_t n) const;
    void write_s16(uint32_t phys, const std::vector<int16_t>& v);
    std::vector<int16_t> read_s16(uint32_t phys, uint32_t count) const;

private:
    std::vector<uint8_t> mem_;
};

// DMEM block with byte-level helpers.
class DmemBlock {
public:
    DmemBlock() : bytes_(0x1000, 0) {}
    uint8_t* data() { return bytes_.data(); }
    Dmem view() { return Dmem(bytes_.data()); }
    void write_bytes(uint32_t a, const std::vector<uint8_t>& b);
    std::vector<uint8_t> read_bytes(uint32_t a, uint32_t n);
    void write_s16(uint32_t a, const std::vector<int16_t>& v);
    std::vector<int16_t> read_s16(uint32_t a, uint32_t count);
    // The runtime's set-up: image at 0x000-0xF7F, task record at 0xFC0 (data_ptr, data_size).
    void install_task(uint32_t data_ptr, uint32_t data_size, const std::vector<uint8_t>& image = synthetic_image());

private:
    std::vector<uint8_t> bytes_;
};

// Encoders for the fifteen commands (offsets relative to the buffer base 0x5C0).
namespace cmd {
inline AudioCommand op(uint32_t opcode, uint32_t w0_low, uint32_t w1) { return {acmd_word(opcode, w0_low), w1}; }
inline AudioCommand adpcm(uint32_t flags, uint32_t state) { return op(ACMD_ADPCM, flags << 16, state); }
inline AudioCommand clearbuff(uint32_t off, uint32_t count) { return op(ACMD_CLEARBUFF, off & 0xFFFF, count & 0xFFFF); }
inline AudioCommand envmixer(uint32_t flags, uint32_t state) { return op(ACMD_ENVMIXER, flags << 16, state); }
inline AudioCommand loadbuff(uint32_t addr) { return op(ACMD_LOADBUFF, 0, addr); }
inline AudioCommand resample(uint32_t flags, uint32_t pitch, uint32_t state) { return op(ACMD_RESAMPLE, (flags << 16) | (pitch & 0xFFFF), state); }
inline AudioCommand savebuff(uint32_t addr) { return op(ACMD_SAVEBUFF, 0, addr); }
inline AudioCommand segment(uint32_t seg, uint32_t base) { return op(ACMD_SEGMENT, 0, (seg << 24) | (base & 0xFFFFFF)); }
inline AudioCommand setbuff(uint32_t flags, uint32_t in, uint32_t out, uint32_t count) {
    return op(ACMD_SETBUFF, (flags << 16) | (in & 0xFFFF), ((out & 0xFFFF) << 16) | (count & 0xFFFF));
}
inline AudioCommand setvol(uint32_t flags, uint32_t v, uint32_t w1) { return op(ACMD_SETVOL, (flags << 16) | (v & 0xFFFF), w1); }
inline AudioCommand dmemmove(uint32_t src, uint32_t dst, uint32_t count) { return op(ACMD_DMEMMOVE, src & 0xFFFF, ((dst & 0xFFFF) << 16) | (count & 0xFFFF)); }
inline AudioCommand loadadpcm(uint32_t len, uint32_t addr) { return op(ACMD_LOADADPCM, len & 0xFFFF, addr); }
inline AudioCommand mixer(int16_t gain, uint32_t in, uint32_t out) {
    return op(ACMD_MIXER, static_cast<uint16_t>(gain), ((in & 0xFFFF) << 16) | (out & 0xFFFF));
}
inline AudioCommand interleave(uint32_t first, uint32_t second) { return op(ACMD_INTERLEAVE, 0, ((first & 0xFFFF) << 16) | (second & 0xFFFF)); }
inline AudioCommand polef(uint32_t flags, int16_t gain, uint32_t state) {
    return op(ACMD_POLEF, (flags << 16) | static_cast<uint16_t>(gain), state);
}
inline AudioCommand setloop(uint32_t addr) { return op(ACMD_SETLOOP, 0, addr); }
}  // namespace cmd

// Writes a command list to guest RAM and runs it as one task, as the runtime does.
class TaskRunner {
public:
    static constexpr uint32_t kListAddress = 0x100000;

    GuestRam ram;
    DmemBlock dmem;
    // The data image installed before each task.
    std::vector<uint8_t> image = synthetic_image();

    int32_t run(const std::vector<AudioCommand>& list, AudioPath path = AudioPath::Auto,
                uint32_t list_address = kListAddress);
    // Runs without re-installing the image (keeps what a test placed in DMEM).
    int32_t run_keep_dmem(const std::vector<AudioCommand>& list, AudioPath path = AudioPath::Auto,
                          uint32_t list_address = kListAddress);
};

std::vector<uint8_t> encode_list(const std::vector<AudioCommand>& list);

inline int16_t sat16(int64_t x) { return static_cast<int16_t>(x < -32768 ? -32768 : x > 32767 ? 32767 : x); }

// ---- reference arithmetic (element formulas) -----------------------------------------------

// ADPCM: one command's decoding for the masks/factors/K/W of `image`; returns the 16 history
// samples followed by 16 per frame.
struct AdpcmRefInput {
    std::vector<uint8_t> frames;      // 9 bytes each
    std::vector<int16_t> codebook;    // 16 per predictor (A row then B row)
    int16_t history[16];
    int frames_to_decode;
};
std::vector<int16_t> adpcm_reference(const AdpcmRefInput& in);

// A 4-bit ADPCM encoder that simulates the decoder exactly (closed loop), for test signals.
struct AdpcmEncoded {
    std::vector<uint8_t> bytes;
    std::vector<int16_t> decoded;  // what the decoder must produce
};
AdpcmEncoded adpcm_encode(const std::vector<int16_t>& pcm, const std::vector<int16_t>& codebook);
// Codebook of two predictors: 0 = none, 1 = a two-pole resonator for angular frequency w.
std::vector<int16_t> sine_codebook(double w);

// ---- measures of rendered audio -------------------------------------------------------------

struct Spectrum {
    double peak_hz;
    double tone_db;     // energy within +-3 % of the peak, dB full scale
    double above_db;    // energy above 1.2 x the peak, relative to the tone
    double below_db;    // energy below 0.8 x the peak, relative to the tone
    std::vector<double> bands_db;  // octave bands from 62.5 Hz, relative to the tone
};
// Spectrum of the first 16384 samples (Hann window), peak found by parabolic interpolation.
Spectrum analyse(const std::vector<int16_t>& x, double rate);
// Largest second difference at the boundaries of `period`-sample blocks over the largest
// elsewhere, from sample `from` on: a seam shows as a step or a kink the steady tone lacks.
double boundary_ratio(const std::vector<int16_t>& x, size_t from, size_t period);
// The same with the seams at the given sample positions.
double boundary_ratio(const std::vector<int16_t>& x, size_t from, const std::vector<size_t>& boundaries);
// Frequency from the upward zero crossings (interpolated), for short segments.
double zero_crossing_hz(const std::vector<int16_t>& x, double rate);
// Root mean square of x[from, to).
double rms(const std::vector<int16_t>& x, size_t from, size_t to);

// WAV file of 16-bit stereo samples.
bool write_wav(const std::string& path, const std::vector<int16_t>& interleaved, uint32_t rate);

}  // namespace rsp::test

#endif
