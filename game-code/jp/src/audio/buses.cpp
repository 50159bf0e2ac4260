/*
 * Builds the audio command list for the mixing end of the filter chain: auxiliary bus, main bus
 * and the save stage that writes the result out. A pull runs backwards from the output: a filter
 * pulls its sources first, then appends its own commands, and returns the advanced command cursor
 * in v0 for its caller to continue from. Sources and the output address are set beforehand through
 * the Param functions. The stages pass sound on through fixed left and right buffers in DMEM, not
 * through return values.
 */
#include "game/audio/buses.h"

#include "game/kit/call.h"
#include "game/kit/log.h"

using namespace game;
using namespace game::audio;

namespace {

constexpr uint32_t kFullGain = 0x7FFF;

uint32_t dmem_pair(uint32_t first, uint32_t second) { return (first << 16) | second; }
// The size field is 16 bits wide, so the count is cut to that: 160 samples of 2 bytes give 320, or
// 0x140.
uint32_t byte_count(int32_t n, int32_t per_sample) { return static_cast<uint32_t>(n * per_sample) & 0xFFFFu; }

// A bus's inputs: `View` of either bus kind (same layout from 0x14).
template <typename Bus>
void add_input(uint8_t* rdram, const View<Bus>& bus, uint32_t source) {
    // A full bus drops the new input with a warning, since storing it would write past the
    // caller's array.
    const int32_t count = bus[Bus::inputCount];
    if (count < 0 || count >= bus[Bus::inputMax]) {
        warn("audio bus 0x%08X is full (%d inputs): input 0x%08X not added", bus.addr(), bus[Bus::inputMax].get(), source);
        return;
    }
    store<uint32_t>(rdram, bus[Bus::inputs] + 4u * static_cast<uint32_t>(count), source);
    bus[Bus::inputCount] = count + 1;
}

// The bus keeps the address of the input array in a1 and does not allocate one, so that array must
// have room for a2 words and outlive the bus.
template <typename Bus>
void bus_new(uint8_t* rdram, recomp_context* ctx, GuestAddr pull_handler, GuestAddr param_handler, int32_t kind) {
    const View<Bus> bus(rdram, a0(ctx));
    filter_new(rdram, bus.addr(), pull_handler, param_handler, kind);
    bus[Bus::inputCount] = 0;
    bus[Bus::inputMax] = static_cast<int32_t>(a2(ctx));
    bus[Bus::inputs] = a1(ctx);
}

template <typename Bus>
void bus_param(uint8_t* rdram, recomp_context* ctx) {
    if (static_cast<int32_t>(a1(ctx)) == ParamAddInput) add_input(rdram, View<Bus>(rdram, a0(ctx)), a2(ctx));
    set_v0(ctx, 0);
}

struct PullArgs {
    GuestAddr filter, outp;
    int32_t n, time;
    GuestAddr cmd;
};
// The command cursor is the fifth argument and so comes from the guest stack; the first four are
// in registers.
PullArgs pull_args(uint8_t* rdram, recomp_context* ctx) {
    return {a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx)), static_cast<int32_t>(a3(ctx)), stack_arg(rdram, ctx, 0)};
}

void clear(uint8_t* rdram, GuestAddr& cmd, uint32_t buffer, int32_t n) {
    put_command(rdram, cmd, acmd_word(ACMD_CLEARBUFF, buffer), byte_count(n, 2));
}

}  // namespace

extern "C" {

void alAuxBusNew(uint8_t* rdram, recomp_context* ctx) {
    bus_new<AuxBusFilter>(rdram, ctx, kAlAuxBusPull, kAlAuxBusParam, kFilterAuxBus);
}
void alMainBusNew(uint8_t* rdram, recomp_context* ctx) {
    bus_new<MainBusFilter>(rdram, ctx, kAlMainBusPull, kAlMainBusParam, kFilterMainBus);
}
void alAuxBusParam(uint8_t* rdram, recomp_context* ctx) { bus_param<AuxBusFilter>(rdram, ctx); }
void alMainBusParam(uint8_t* rdram, recomp_context* ctx) { bus_param<MainBusFilter>(rdram, ctx); }

void alAuxBusPull(uint8_t* rdram, recomp_context* ctx) {
    PullArgs p = pull_args(rdram, ctx);
    const View<AuxBusFilter> bus(rdram, p.filter);
    clear(rdram, p.cmd, kDmemAuxLeft, p.n);
    clear(rdram, p.cmd, kDmemAuxRight, p.n);
    const int32_t count = bus[AuxBusFilter::inputCount];
    for (int32_t i = 0; i < count; ++i) {
        const GuestAddr source = load<uint32_t>(rdram, bus[AuxBusFilter::inputs] + 4u * static_cast<uint32_t>(i));
        // The commands of one source are bracketed, and end_voice_commands decides the cursor from
        // which the next source continues.
        const VoiceBracket bracket = begin_voice_commands(p.cmd);
        p.cmd = end_voice_commands(bracket, pull(rdram, ctx, source, p.outp, p.n, p.time, p.cmd));
    }
    set_v0_u(ctx, p.cmd);
}

void alMainBusPull(uint8_t* rdram, recomp_context* ctx) {
    PullArgs p = pull_args(rdram, ctx);
    const View<MainBusFilter> bus(rdram, p.filter);
    clear(rdram, p.cmd, kDmemMainLeft, p.n);
    clear(rdram, p.cmd, kDmemMainRight, p.n);
    const int32_t count = bus[MainBusFilter::inputCount];
    for (int32_t i = 0; i < count; ++i) {
        const GuestAddr source = load<uint32_t>(rdram, bus[MainBusFilter::inputs] + 4u * static_cast<uint32_t>(i));
        p.cmd = pull(rdram, ctx, source, p.outp, p.n, p.time, p.cmd);
        put_command(rdram, p.cmd, acmd_word(ACMD_SETBUFF, 0), byte_count(p.n, 2));
        // Runs inside the loop, so the auxiliary pair is added to the main pair after each input.
        // An input therefore has to leave its sound in the auxiliary buffers, as alAuxBusPull
        // does.
        put_command(rdram, p.cmd, acmd_word(ACMD_MIXER, kFullGain), dmem_pair(kDmemAuxLeft, kDmemMainLeft));
        put_command(rdram, p.cmd, acmd_word(ACMD_MIXER, kFullGain), dmem_pair(kDmemAuxRight, kDmemMainRight));
    }
    set_v0_u(ctx, p.cmd);
}

void alSaveNew(uint8_t* rdram, recomp_context* ctx) {
    const View<SaveFilter> f(rdram, a0(ctx));
    filter_new(rdram, f.addr(), kAlSavePull, kAlSaveParam, kFilterSave);
    f[SaveFilter::outputAddr] = 0u;
    f[SaveFilter::saveFirst] = 1;
}

void alSaveParam(uint8_t* rdram, recomp_context* ctx) {
    const View<SaveFilter> f(rdram, a0(ctx));
    switch (static_cast<int32_t>(a1(ctx))) {
    case ParamSetInput: f[SaveFilter::filterHead][AudioFilter::source] = a2(ctx); break;
    case ParamSetOutput: f[SaveFilter::outputAddr] = a2(ctx); break;
    default: break;
    }
    set_v0(ctx, 0);
}

void alSavePull(uint8_t* rdram, recomp_context* ctx) {
    PullArgs p = pull_args(rdram, ctx);
    const View<SaveFilter> f(rdram, p.filter);
    p.cmd = pull(rdram, ctx, f[SaveFilter::filterHead][AudioFilter::source], p.outp, p.n, p.time, p.cmd);
    put_command(rdram, p.cmd, acmd_word(ACMD_SETBUFF, 0), byte_count(p.n, 2));
    put_command(rdram, p.cmd, acmd_word(ACMD_INTERLEAVE, 0), dmem_pair(kDmemMainLeft, kDmemMainRight));
    // The size is set again because the interleaved data is twice as long as one channel: for 160
    // samples, 320 bytes per side go in and 640 are saved.
    put_command(rdram, p.cmd, acmd_word(ACMD_SETBUFF, 0), byte_count(p.n, 4));
    put_command(rdram, p.cmd, acmd_word(ACMD_SAVEBUFF, 0), f[SaveFilter::outputAddr]);
    set_v0_u(ctx, p.cmd);
}

}  // extern "C"
