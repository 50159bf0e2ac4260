/*
 * Brings the audio system up in one pass: it claims a block of the game heap, lays the audio heap
 * in it, settles the output rate and frame sizes, starts the synthesizer, then allocates the
 * buffers, frame records and both players. The order matters, because later steps draw on the
 * audio heap, the frame sizes and the running synthesizer. Nothing taken from the audio heap here
 * is given back.
 */
#include "game/audio/setup.h"

#include "game/audio/bank.h"
#include "game/audio/cseq.h"
#include "game/audio/dma.h"
#include "game/audio/manager.h"
#include "game/audio/music.h"
#include "game/audio/osc.h"
#include "game/audio/seqplayer.h"
#include "game/audio/sfx.h"
#include "game/audio/sndplayer.h"
#include "game/audio/synth.h"
#include "game/loops/game_state.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/system/os_imports.h"
#include "game/system/sysmem.h"

using namespace game;
using game::audio::heap_alloc;
using game::audio::heap_alloc_checked;

namespace {

// The 16 spare bytes leave room for rounding the start up to a 16-byte boundary, which costs 15 at
// most.
constexpr int32_t kHeapBlockBytes = kAudioHeapBytes + 16;

// Joins the buffers into one chain in index order and gives them their data blocks. The count must
// be at least 1, since the last buffer is reached through count - 1 in unsigned arithmetic.
void set_up_dma_buffers(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < kAudioDmaBufferCount; ++i) {
        const View<AudioDmaBuffer> b = AudioDmaBuffers(rdram, i);
        b[AudioDmaBuffer::romStart] = 0;
        // The frame counter starts at 0, so a buffer marked with all ones can't look as if the
        // first frame had used it.
        b[AudioDmaBuffer::lastFrame] = 0xFFFFFFFFu;
        // alLink follows the links of the element it inserts after, so they have to be null before
        // the chain is built.
        b[AudioDmaBuffer::next] = 0u;
        b[AudioDmaBuffer::prev] = 0u;
    }
    // With three buffers the passes link 1 after 0 and 2 after 1. The last buffer has no follower,
    // so only its data is left to allocate after the loop.
    for (uint32_t i = 0; i + 1 < kAudioDmaBufferCount; ++i) {
        call(alLink, rdram, ctx, {AudioDmaBuffers.at(i + 1), AudioDmaBuffers.at(i)});
        AudioDmaBuffers(rdram, i)[AudioDmaBuffer::data] =
            heap_alloc_checked(rdram, AudioHeapRecord, 1, kAudioDmaBufferBytes, "the DMA buffers");
    }
    AudioDmaBuffers(rdram, kAudioDmaBufferCount - 1)[AudioDmaBuffer::data] =
        heap_alloc_checked(rdram, AudioHeapRecord, 1, kAudioDmaBufferBytes, "the DMA buffers");
}

// Needs AudioFrameSamplesMax to be set already, because it fixes the size of the output buffers.
void set_up_frames(uint8_t* rdram) {
    for (uint32_t i = 0; i < 2; ++i) {
        AudioCommandLists(rdram, i) =
            heap_alloc_checked(rdram, AudioHeapRecord, 1, kAudioCommandListBytes, "the command lists");
    }
    for (uint32_t i = 0; i < 3; ++i) {
        const GuestAddr info =
            heap_alloc_checked(rdram, AudioHeapRecord, 1, AudioFrameInfo::kSize, "the audio frame records");
        AudioFrameInfos(rdram, i) = info;
        const View<AudioFrameInfo> f(rdram, info);
        f[AudioFrameInfo::doneType] = kMsgSerial;  // the scheduler's task-done message type
        // The record keeps its own address next to the message type, so a receiver of the message
        // can find the record again.
        f[AudioFrameInfo::doneInfo] = info;
        f[AudioFrameInfo::outputBuffer] = heap_alloc_checked(
            rdram, AudioHeapRecord, AudioFrameSamplesMax(rdram), 4, "the audio output buffers");
        f[AudioFrameInfo::sampleCount] = int16_t{0};
    }
}

}  // namespace

extern "C" {

void func_800B84F0(uint8_t* rdram, recomp_context* ctx) {
    AudioDmaIssued(rdram) = 0;
    AudioCurrentCommandList(rdram) = 0;
    AudioFrameCounter(rdram) = 0u;
    AudioDmaState(rdram)[AudioDmaStateRecord::initialised] = uint8_t{0};
    call(osCreateMesgQueue_recomp, rdram, ctx, {AudioCopyQueue, AudioCopyQueueMessages, 1});

    const GuestAddr block = static_cast<uint32_t>(call(SysMem_HeapAllocMark, rdram, ctx, {kHeapBlockBytes}));
    if (block == 0) {
        // The heap is sized for this block at start-up; without it nothing below can work.
        game::fatal("audio: the game heap has no room for the %d-byte audio heap", kHeapBlockBytes);
    }
    // Clears the block with an overlapping copy: byte 0 is zero, copying it to byte 1 makes that
    // the source for byte 2, and so on. This depends on the copy running upwards byte by byte.
    store_byte(rdram, block, 0);
    call(SysMem_Copy8, rdram, ctx, {block + 1, block, kHeapBlockBytes - 1});
    // A block at 0x80200008, for example, gives a heap at 0x80200010, and its kAudioHeapBytes
    // still end inside the block.
    call(alHeapInit, rdram, ctx, {AudioHeapRecord, (block + 15u) & ~15u, kAudioHeapBytes});

    // The console derives the output rate by dividing a clock, so the call returns the rate really
    // obtained. The synthesizer and the frame sizes must use that value, not the requested one.
    const int32_t rate = call(osAiSetFrequency_recomp, rdram, ctx, {kAudioOutputRate});
    const View<SynthConfig> c(rdram, SynthConfigRecord);
    c[SynthConfig::sampleRate] = rate;
    const audio::FrameSizes sizes = audio::frame_sizes(rate);
    AudioFrameSamples(rdram) = sizes.nominal;
    AudioFrameSamplesMin(rdram) = sizes.min;
    AudioFrameSamplesMax(rdram) = sizes.max;

    c[SynthConfig::virtualVoices] = kAudioVoices;
    c[SynthConfig::physicalVoices] = kAudioVoices;
    c[SynthConfig::updateCount] = kAudioParamUpdates;
    c[SynthConfig::dmaSetup] = kAudioDmaSetup;
    c[SynthConfig::audioHeap] = AudioHeapRecord;
    c[SynthConfig::effectKind] = kAudioEffectKind;
    // Has to match the size that set_up_frames allocates for a command list.
    set_audio_command_list_capacity(kAudioCommandListBytes);
    call(alInit, rdram, ctx, {SynthesizerRecord, SynthConfigRecord});

    set_up_dma_buffers(rdram, ctx);
    set_up_frames(rdram);
    call(osCreateMesgQueue_recomp, rdram, ctx, {AudioDmaQueue, AudioDmaQueueMessages, kAudioDmaBufferCount});
    call(osCreateMesgQueue_recomp, rdram, ctx, {AudioReplyQueue, AudioReplyQueueMessages, kAudioReplyQueueCapacity});
    call(AudioDriver_Init, rdram, ctx);
    CurrentBgmId(rdram) = 0;
    SoundTestSelection(rdram) = 0u;
    // The DMA cache's answer when every buffer is taken in one frame: silence, from what the
    // heap has left (the heap is zeroed).
    set_audio_dma_silence_block(heap_alloc(rdram, AudioHeapRecord, 1, kAudioDmaBufferBytes));
}

void AudioDriver_Init(uint8_t* rdram, recomp_context* ctx) {
    AudioDriverTick(rdram) = 0;
    call(AudioDriver_LoadBanks, rdram, ctx);
    call(AudioDriver_LoadSequences, rdram, ctx);
    call(AudioDriver_InitSeqPlayer, rdram, ctx);
    call(AudioDriver_InitSoundPlayer, rdram, ctx);
    call(func_800B9CEC, rdram, ctx);
}

// The configuration sits in a guest stack frame that lasts only for this call. The player, the
// sequence buffer and the reader come from the audio heap and stay.
void AudioDriver_InitSeqPlayer(uint8_t* rdram, recomp_context* ctx) {
    StackFrame locals(ctx, SeqPlayerConfig::kSize);
    const View<SeqPlayerConfig> c(rdram, locals.base());
    c[SeqPlayerConfig::voiceCount] = kMusicVoices;
    c[SeqPlayerConfig::eventCount] = kMusicEvents;
    c[SeqPlayerConfig::channelCount] = kMusicChannels;
    c[SeqPlayerConfig::errorMask] = kMusicErrorMask;
    c[SeqPlayerConfig::heap] = AudioHeapRecord;
    // The hooks are zeroed before AudioDriver_SetupOsc gets the configuration, so one that it
    // leaves alone is null and not stack garbage.
    c[SeqPlayerConfig::oscInit] = 0u;
    c[SeqPlayerConfig::oscUpdate] = 0u;
    c[SeqPlayerConfig::oscStop] = 0u;
    call(AudioDriver_SetupOsc, rdram, ctx, {c.addr()});
    MusicPlayer(rdram) = heap_alloc_checked(rdram, AudioHeapRecord, 1, kMusicPlayerBytes, "the music player");
    call(alCSPNew, rdram, ctx, {MusicPlayer(rdram).get(), c.addr()});
    MusicSequenceData(rdram) =
        heap_alloc_checked(rdram, AudioHeapRecord, 1, kSequenceBufferBytes, "the sequence buffer");
    MusicSequence(rdram) = heap_alloc_checked(rdram, AudioHeapRecord, 1, kMusicReaderBytes, "the sequence reader");

    RequestedBgmId(rdram) = -1;
    MusicState(rdram) = MusicIdle;
    MusicVolume(rdram) = kFullVolume;
    // Volume and target start equal with a step of 0, so no ramp is under way. The sent value
    // starts at 0, apart from the current volume.
    MusicVolumeSent(rdram) = 0;
    MusicVolumeStep(rdram) = 0;
    MusicVolumeTarget(rdram) = kFullVolume;
    MusicStopAtTarget(rdram) = 0;
    MusicRampBusy(rdram) = 0;
}

// kSoundCount limits how many sounds can hold a player slot at once, since alSndpNew makes that
// many slots and alSndpAllocate returns -1 when they are taken.
void AudioDriver_InitSoundPlayer(uint8_t* rdram, recomp_context* ctx) {
    StackFrame locals(ctx, SoundPlayerConfig::kSize);
    const View<SoundPlayerConfig> c(rdram, locals.base());
    c[SoundPlayerConfig::soundCount] = kSoundCount;
    c[SoundPlayerConfig::eventCount] = kSoundEvents;
    c[SoundPlayerConfig::heap] = AudioHeapRecord;
    SoundPlayerRecord(rdram) = heap_alloc_checked(rdram, AudioHeapRecord, 1, kSoundPlayerBytes, "the sound player");
    call(alSndpNew, rdram, ctx, {SoundPlayerRecord(rdram).get(), c.addr()});
}

}  // extern "C"
