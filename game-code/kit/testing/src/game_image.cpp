/*
 * Fills guest memory with the constants and tables that game code reads while under test. The
 * math, type, graphics and resource sets come as address and word pairs and are stored as they
 * stand, whereas the audio set is computed from formulas, packed big-endian into blocks by put_be,
 * and then copied out bytewise. The DMA buffer records are the exception: they get links and data
 * pointers instead of constants.
 */
#include "game/testing/game_image.h"

#include <bit>
#include <cmath>
#include <limits>

#include "game/audio/dma.h"
#include "game/audio/effect.h"
#include "game/audio/envmixer.h"
#include "game/audio/midiseq.h"
#include "game/audio/osc.h"
#include "game/audio/seqplayer.h"
#include "game/audio/sndplayer.h"
#include "game/audio/resampler.h"
#include "game/audio/sfx.h"
#include "game/audio/synth.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"

namespace game::testing {

void write_math_constants(uint8_t* rdram) {
    for (const auto& [addr, value] : math_constant_words()) store<uint32_t>(rdram, addr, value);
}

namespace {

// Appends the low bytes of bits, most significant first, which is the guest's order whatever the
// host's is: 0x1234 with bytes 2 gives 12 then 34.
void put_be(std::vector<uint8_t>& out, uint64_t bits, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * (bytes - 1 - i))));
}
std::vector<uint8_t> f64_bytes(std::initializer_list<double> values) {
    std::vector<uint8_t> out;
    for (double v : values) put_be(out, std::bit_cast<uint64_t>(v), 8);
    return out;
}

}  // namespace

// Neighbouring constants of different widths share one block, so a value's address is the block's
// start plus the bytes before it. Inserting or resizing one entry shifts those behind it.
std::vector<GuestBlock> audio_constant_blocks() {
    const double pi = 3.14159265358979323846;
    std::vector<GuestBlock> blocks;
    blocks.push_back({RampTimeDivisor.addr, f64_bytes({1000000.0, 1000000.0})});
    std::vector<uint8_t> pan;
    // A quarter cosine in 128 entries of 16 bits: index 0 gives 32767 and index 127 gives
    // cos(pi/2), rounded to 0.
    for (int i = 0; i < 128; ++i) {
        put_be(pan, static_cast<uint16_t>(std::lround(32767.0 * std::cos(i / 127.0 * pi / 2.0))), 2);
    }
    blocks.push_back({PanGainTable.addr, pan});
    std::vector<uint8_t> logs;
    // Logarithms of 8/16 up to 15/16, so entry 0 is -1, entry 4 about -0.415, and no entry reaches
    // 0.
    for (int i = 0; i < 8; ++i) put_be(logs, std::bit_cast<uint64_t>(std::log2((8.0 + i) / 16.0)), 8);
    blocks.push_back({RateLogTable.addr, logs});
    blocks.push_back({RateLogScale.addr, f64_bytes({std::log(2.0), 65536.0})});
    std::vector<uint8_t> clamp = f64_bytes({kAudioPitchBound});
    put_be(clamp, std::bit_cast<uint32_t>(static_cast<float>(kAudioPitchBound)), 4);
    blocks.push_back({ResamplePitchBound.addr, clamp});
    // The players' constants.
    auto f32_bytes = [](std::initializer_list<float> values) {
        std::vector<uint8_t> out;
        for (float v : values) put_be(out, std::bit_cast<uint32_t>(v), 4);
        return out;
    };
    std::vector<uint8_t> osc = f32_bytes({static_cast<float>(std::pow(2.0, 1.0 / 24.0))});
    for (uint8_t b : f64_bytes({2.0 * pi, 2.0 * pi})) osc.push_back(b);
    blocks.push_back({CentsBase.addr, osc});
    blocks.push_back({DefaultTempo.addr, f32_bytes({500000.0f})});
    blocks.push_back({SoundLongestTime.addr, f64_bytes({2147483647.0})});
    std::vector<uint8_t> pitch = f64_bytes({kSoundPitchFloor});
    // The zero float fills bytes 12 to 15, which puts the two doubles after it at offset 16.
    for (uint8_t b : f32_bytes({static_cast<float>(kSoundPitchFloor), 0.0f})) pitch.push_back(b);
    for (uint8_t b : f64_bytes({1000000.0, 1000000.0})) pitch.push_back(b);
    for (uint8_t b : f32_bytes({static_cast<float>(std::pow(2.0, 1.0 / 1200.0)),
                                static_cast<float>(std::pow(2.0, -1.0 / 1200.0))})) {
        pitch.push_back(b);
    }
    blocks.push_back({SoundPitchFloor.addr, pitch});  // through the cent ratios at 0x800F0204
    blocks.push_back({MidiSecondsToMicros.addr, f64_bytes({1000000.0, 1000000.0})});
    // The driver's and the effect's.
    blocks.push_back({SoundPitchDivisor1.addr, f32_bytes({kSoundPitchUnit, kSoundPitchUnit})});
    blocks.push_back({ChorusDepthDivisor.addr, f64_bytes({kChorusDepthUnit})});
    blocks.push_back({ChorusDepthParamDivisor.addr, f64_bytes({kChorusDepthUnit})});
    std::vector<uint8_t> table;
    for (int32_t w : kRoomEffectTable) put_be(table, static_cast<uint32_t>(w), 4);
    blocks.push_back({kEffectTables[2], table});
    return blocks;
}

void write_audio_constants(uint8_t* rdram) {
    for (const GuestBlock& b : audio_constant_blocks()) {
        for (size_t i = 0; i < b.bytes.size(); ++i) store_byte(rdram, b.addr + static_cast<uint32_t>(i), b.bytes[i]);
    }
}

void set_up_audio_dma_buffers(uint8_t* rdram, uint32_t blocks) {
    for (uint32_t i = 0; i < kAudioDmaBufferCount; ++i) {
        const View<AudioDmaBuffer> b = AudioDmaBuffers(rdram, i);
        b[AudioDmaBuffer::romStart] = 0;
        b[AudioDmaBuffer::lastFrame] = 0xFFFFFFFFu;
        // The records form a doubly linked list in index order, closed by 0 at both ends: record 0
        // has prev 0 and next pointing at record 1.
        b[AudioDmaBuffer::next] = i + 1 < kAudioDmaBufferCount ? AudioDmaBuffers.at(i + 1) : 0u;
        b[AudioDmaBuffer::prev] = i > 0 ? AudioDmaBuffers.at(i - 1) : 0u;
        // The caller must provide room for kAudioDmaBufferCount times kAudioDmaBufferBytes from
        // blocks on.
        b[AudioDmaBuffer::data] = blocks + i * kAudioDmaBufferBytes;
    }
}

void write_resident_types(uint8_t* rdram) {
    for (const auto& [addr, value] : resident_type_words()) store<uint32_t>(rdram, addr, value);
}

void write_graphics_constants(uint8_t* rdram) {
    for (const auto& [addr, value] : graphics_constant_words()) store<uint32_t>(rdram, addr, value);
}

void write_resource_constants(uint8_t* rdram) {
    for (const auto& [addr, value] : resource_constant_words()) store<uint32_t>(rdram, addr, value);
}

}  // namespace game::testing
