/*
 * Forwards the game's music and sound requests to the audio driver with volume ramps and pans
 * worked out, and runs emitters that repeat a sound. func_80031D94 blanks an emitter,
 * func_80031C90 creates or looks up one and has func_80031E3C start its first sound, and
 * func_80031FF4 is the update that plays quieter repeats and returns -1 at the end. The emitter's
 * request slots tie these steps together: a nonzero slot is a sound not yet seen to have stopped.
 */
#include "game/audio/interface.h"

#include <cmath>

#include "game/audio/music.h"
#include "game/audio/sfx.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"

using namespace game;

namespace {

using Emitter = View<SoundEmitter>;

// Volume change per music update for a ramp over `duration` updates; a duration whose low 16
// bits are 0 is taken as 1.
int32_t ramp_step(uint32_t duration) {
    const int32_t d = static_cast<int32_t>(duration & 0xFFFF);
    // The division truncates, so `duration` steps can add up to slightly less than kFullVolume.
    return kFullVolume / (d == 0 ? 1 : d);
}

void configure_volume(uint8_t* rdram, recomp_context* ctx, uint32_t start, int32_t step, uint32_t target,
                      uint32_t stop) {
    call(AudioDriver_ConfigSeqPlayerVolume, rdram, ctx, {start, step, target, stop});
}

// Address of request slot i, a 32-bit guest pointer; 0 means the slot is empty.
GuestAddr emitter_request(const Emitter& e, uint32_t i) { return e.addr() + SoundEmitter::emitterRequests + 4 * i; }

// Volume and pan are written before the call that starts the request, so it begins with them in
// place. The request must be nonzero, which the callers check, and the pan keeps its low 8 bits.
void start_request(uint8_t* rdram, recomp_context* ctx, GuestAddr request, int32_t volume, uint32_t pan) {
    const View<SoundRequest> r(rdram, request);
    r[SoundRequest::targetVolume] = volume;
    r[SoundRequest::pan] = static_cast<uint8_t>(pan);
    call(func_800BB4B4, rdram, ctx, {request, kRequestFreeAtEnd});
}

}  // namespace

namespace game::audio {

// Louder sounds repeat sooner: volume 0 gives 16, 0x4000 gives (128 - 64) / 8 = 8, and 0x8000
// gives 0. Volumes above 0x8000 turn the quotient negative, hence the sign flip. A result of 0
// means no repeats, as func_80031FF4 needs an interval above 0.
float emitter_interval(int32_t volume) {
    const int32_t q = (128 - volume / 256) / 8;
    return static_cast<float>(q < 0 ? -q : q);
}

}  // namespace game::audio

extern "C" {

void AudioGeneral_PlayBGM(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = a0(ctx);
    CurrentBgmId(rdram) = static_cast<int32_t>(id);
    // The step equals the whole range, so the ramp from 0 reaches full volume in a single step. It
    // is configured before the sequence is selected.
    configure_volume(rdram, ctx, 0, kFullVolume, kFullVolume, 0);
    call(AudioDriver_UpdateSeqID, rdram, ctx, {id});
}

void func_800B8F6C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = a0(ctx);
    CurrentBgmId(rdram) = static_cast<int32_t>(id);
    call(AudioDriver_UpdateSeqID, rdram, ctx, {id});
}

void AudioGeneral_BGMFadeOut(uint8_t* rdram, recomp_context* ctx) {
    // The start is passed as all ones instead of a level, and this is the one ramp here that sets
    // the stop argument.
    configure_volume(rdram, ctx, 0xFFFFFFFFu, ramp_step(a0(ctx)), 0, 1);
}

void AudioGeneral_BGMFadeIn(uint8_t* rdram, recomp_context* ctx) {
    configure_volume(rdram, ctx, 0, ramp_step(a0(ctx)), kFullVolume, 0);
}

void func_80021FF8(uint8_t* rdram, recomp_context* ctx) {
    configure_volume(rdram, ctx, a0(ctx), ramp_step(a1(ctx)), a2(ctx), 0);
}

void AudioMgr_StopMusic(uint8_t* rdram, recomp_context* ctx) { call(AudioDriver_StopSeqplayer, rdram, ctx); }

void func_800B9000(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t request = static_cast<uint32_t>(call(func_800BB448, rdram, ctx, {a0(ctx)}));
    call(func_800BB4B4, rdram, ctx, {request, kRequestFreeAtEnd});
}

void func_8002206C(uint8_t* rdram, recomp_context* ctx) {
    const int32_t volume = static_cast<int32_t>(a1(ctx));
    const uint32_t pan = a2(ctx);
    const uint32_t request = static_cast<uint32_t>(call(func_800BB448, rdram, ctx, {a0(ctx)}));
    if (request == 0) return set_v0(ctx, -1);
    start_request(rdram, ctx, request, volume, pan);
    set_v0(ctx, 0);
}

void func_800220F4(uint8_t* rdram, recomp_context* ctx) { call(func_800BB4DC, rdram, ctx, {a0(ctx)}); }

void func_80022124(uint8_t* rdram, recomp_context* ctx) { call(func_800BB4DC, rdram, ctx, {-1}); }

// Returns 1 after creating an emitter, 2 after finding an existing one, 0 if none is found or
// repeats are ruled out, and -1 if creation fails. A zero low byte of the mode asks for a new
// emitter; just bits 8 to 15 are passed on. The 2 is returned even if the emitter found already
// has a sound and ignores the call.
void func_80031C90(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = a0(ctx), id = a1(ctx), volume = a2(ctx), pan = a3(ctx);
    if ((mode & 0xFF) == 0) {
        if (call(func_80004654, rdram, ctx, {kSoundEmitterType}) < 0) return set_v0(ctx, -1);
        // LastCreatedProcess names the emitter just made, so it has to be read before anything
        // else creates a process.
        call(func_80031E3C, rdram, ctx, {LastCreatedProcess(rdram).get(), mode & 0xFF00u, id, volume, pan});
        return set_v0(ctx, 1);
    }
    if ((mode & kEmitterNoRepeats) != 0) return set_v0(ctx, 0);
    const GuestAddr process = static_cast<uint32_t>(call(func_800045AC, rdram, ctx, {kSoundEmitterType}));
    if (process == 0) return set_v0(ctx, 0);
    call(func_80031E3C, rdram, ctx, {process, mode & 0xFF00u, id, volume, pan});
    set_v0(ctx, 2);
}

void func_80031D94(uint8_t* rdram, recomp_context* ctx) {
    const Emitter e(rdram, a0(ctx));
    e[SoundEmitter::emitterMode] = 0;
    // -1 marks the emitter as unassigned; func_80031E3C refuses one whose id is 0 or more.
    e[SoundEmitter::emitterSoundId] = -1;
    e[SoundEmitter::playCount] = uint16_t{0};
    for (uint32_t off = SoundEmitter::kFloatsStart; off < SoundEmitter::kFloatsEnd; off += 4) {
        store<float>(rdram, e.addr() + off, 0.0f);
    }
    for (uint32_t i = 0; i < 8; ++i) store<uint32_t>(rdram, emitter_request(e, i), 0);
    set_v0(ctx, 0);
}

void func_80031E3C(uint8_t* rdram, recomp_context* ctx) {
    const Emitter e(rdram, a0(ctx));
    const int32_t mode = static_cast<int32_t>(a1(ctx)), id = static_cast<int32_t>(a2(ctx)),
                  volume = static_cast<int32_t>(a3(ctx));
    const uint32_t pan = stack_arg(rdram, ctx, 0);
    if (e[SoundEmitter::emitterSoundId] >= 0) return;
    // The id is claimed even when no request can be had. The slots then stay empty, so the next
    // func_80031FF4 ends the emitter.
    e[SoundEmitter::emitterSoundId] = id;
    const GuestAddr request = static_cast<uint32_t>(call(func_800BB448, rdram, ctx, {id}));
    if (request != 0) {
        const uint16_t n = e[SoundEmitter::playCount];
        // Only a fresh emitter plays here, so n is 0; the three request words bound it anyway.
        if (n < kEmitterPlays) store<uint32_t>(rdram, emitter_request(e, n), request);
        e[SoundEmitter::playCount] = static_cast<uint16_t>(n + 1);
        start_request(rdram, ctx, request, volume, pan);
        e[SoundEmitter::repeatInterval] = audio::emitter_interval(volume);
    }
    e[SoundEmitter::emitterVolume] = static_cast<float>(volume);
    e[SoundEmitter::emitterPan] = static_cast<float>(static_cast<int32_t>(pan));
    e[SoundEmitter::emitterMode] = mode;
}

// Polls the slots, ends the emitter once they are all empty, and otherwise plays the next repeat
// when its interval has passed.
void func_80031FF4(uint8_t* rdram, recomp_context* ctx) {
    const Emitter e(rdram, a0(ctx));
    uint32_t finished = 0;
    for (uint32_t i = 0; i < kEmitterPlays; ++i) {
        const GuestAddr request = load<uint32_t>(rdram, emitter_request(e, i));
        if (request == 0) {
            ++finished;
        } else if ((View<SoundRequest>(rdram, request)[SoundRequest::flags] & kRequestRunning) == 0) {
            // A stopped request is dropped now but counted as finished from the next update on, so
            // the emitter ends one update after its last sound is seen to have stopped.
            store<uint32_t>(rdram, emitter_request(e, i), 0);
        }
    }
    if (finished == kEmitterPlays) {
        e[SoundEmitter::flags] = 0u;
        return set_v0(ctx, -1);
    }
    const uint16_t plays = e[SoundEmitter::playCount];
    if ((e[SoundEmitter::emitterMode] & kEmitterNoRepeats) != 0 || plays >= kEmitterPlays) return set_v0(ctx, 0);
    e[SoundEmitter::repeatTimer] += FrameStep(rdram).get();
    // An elapsed time exactly equal to the interval still waits.
    if (!(e[SoundEmitter::repeatTimer] > e[SoundEmitter::repeatInterval])) return set_v0(ctx, 0);
    e[SoundEmitter::repeatTimer] = 0.0f;
    if (static_cast<double>(e[SoundEmitter::repeatInterval].get()) > 0.0) {
        const GuestAddr request = static_cast<uint32_t>(call(func_800BB448, rdram, ctx, {e[SoundEmitter::emitterSoundId].get()}));
        if (request != 0) {
            // Repeats fade by 2048 per earlier play, down to a floor of 0x1000. From 0x4000
            // (16384) the first repeat plays at 14336 and the second at 12288; a base of 5000
            // would give 2952 and is raised to 4096.
            int32_t v = trunc_w(e[SoundEmitter::emitterVolume] - static_cast<float>(plays * 2048));
            if (v < 0x1000) v = 0x1000;
            const int32_t pan = trunc_w(e[SoundEmitter::emitterPan].get());
            store<uint32_t>(rdram, emitter_request(e, plays), request);
            // The count advances only when a request was obtained, so a failed attempt is tried
            // again after another interval.
            e[SoundEmitter::playCount] = static_cast<uint16_t>(plays + 1);
            start_request(rdram, ctx, request, v, static_cast<uint32_t>(pan));
        }
    }
    // Uses the emitter's base volume, not the faded one, so the spacing does not change as repeats
    // get quieter.
    e[SoundEmitter::repeatInterval] = audio::emitter_interval(trunc_w(e[SoundEmitter::emitterVolume].get()));
    set_v0(ctx, 0);
}

}  // extern "C"
