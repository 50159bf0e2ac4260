/*
 * Drives the audio code update by update on the fake console and checks the records it leaves in
 * guest memory. The manager tests run the real thread loop, which gets its messages from a hook
 * called when it waits on a queue; the music, sound and emitter tests call the updates themselves
 * and set the states that a player would report. Expected numbers are therefore mostly counts of
 * updates or frames, not times. The exception is the pacing test, which simulates a game clock and
 * a device clock side by side.
 */
#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>

#include "audio/driver_fixture.h"
#include "game/audio/buses.h"
#include "game/audio/cseq.h"
#include "game/audio/dma.h"
#include "game/audio/effect.h"
#include "game/audio/evtq.h"
#include "game/audio/seqplayer.h"
#include "game/audio/synth.h"
#include "game/system/frame_timing.h"
#include "game/loops/game_state.h"
#include "game/system/os_imports.h"
#include "game/loops/process.h"
#include "game/system/thread.h"
#include "n64os/audio.h"
#include "tezo/audio_ring.h"

using namespace game;
using namespace game::testing;

namespace {

constexpr GuestAddr kMessages = 0x803F0000;  // one SysMessage per type

TEST(AudioFrameSizes, SizesAndSampleCountsFollowTheRateAndTheBacklog) {
    struct Row {
        int32_t rate, nominal;
    };
    // The expected sizes are a thirtieth of the rate, taken up to a multiple of 16: 22050 / 30 =
    // 735 gives 736, and 240 / 30 = 8 gives 16.
    for (const Row& r : {Row{22050, 736}, Row{32000, 1072}, Row{44100, 1472}, Row{240, 16}}) {
        const audio::FrameSizes s = audio::frame_sizes(r.rate);
        EXPECT_EQ(s.nominal, r.nominal) << r.rate;
        EXPECT_EQ(s.min, r.nominal - 16);
        EXPECT_EQ(s.max, r.nominal + 96);
    }
}

// Plays the scheduler and the message sources for the manager thread. The thread runs inside run()
// until it waits on a queue with nothing for it, and the hook then either supplies a message or
// lets the wait end the run with WouldBlock.
class AudioManagerTest : public AudioDriverTest {
protected:
    AudioManagerTest() : AudioDriverTest(false) {
        // A message is a record whose first halfword is its type. The six lie 0x20 apart, up to
        // 0x803F00DF, which keeps them clear of the receive slot at +0x100.
        for (int16_t type = 1; type <= 6; ++type) poke<int16_t>(message(type), type);
        const GuestAddr commands = GameScheduler.addr + Scheduler::command_queue.offset;
        run(osCreateMesgQueue_recomp, {commands, GameScheduler.addr + Scheduler::command_buffer.offset, 8});
        os.on_block = [this, commands](uint32_t queue) {
            if (queue == AudioReplyQueue) {
                // The scheduler's part: the task sent, then its done message.
                while (os.pending(commands) > 0) {
                    os.recv(commands, kMessages + 0x100, false);
                    const GuestAddr task = peek<uint32_t>(kMessages + 0x100);
                    tasks.push_back(task);
                    // The frame's record is used again two frames on: what it held is taken now.
                    const View<AudioFrameInfo> f(rdram, task - AudioFrameInfo::task.offset);
                    sent.push_back({f.addr(), f[AudioFrameInfo::sampleCount],
                                    f[AudioFrameInfo::task][SchedulerTask::task][OSTask::data_ptr],
                                    f[AudioFrameInfo::task][SchedulerTask::task][OSTask::data_size]});
                    os.send(AudioReplyQueue, peek<uint32_t>(task + SchedulerTask::reply_message.offset), false);
                }
                return;
            }
            // Noted on each wait for a message, before the next one is sent, so ten messages give
            // eleven entries, and the first shows the state before any message.
            events.push_back("tick " + std::to_string(AudioDriverTick(rdram).get()) + " tasks " + std::to_string(tasks.size()));
            if (script.empty()) return;
            // The backlog must be in place before the message goes out, because the frame that
            // message starts reads it.
            os.ai_length = script.front().second;
            os.send(queue, message(script.front().first), false);
            script.pop_front();
        };
    }
    static GuestAddr message(int16_t type) { return kMessages + 0x20 * static_cast<uint32_t>(type); }
    GuestAddr control() { return ThreadControls(rdram, static_cast<uint32_t>(audio_slot)); }

    int32_t audio_slot = -1;
    std::deque<std::pair<int16_t, uint32_t>> script;  // message type, interface backlog in bytes
    struct Sent {
        GuestAddr info;
        int16_t samples;
        uint32_t list, bytes;
    };
    std::vector<GuestAddr> tasks;
    std::vector<Sent> sent;
    std::vector<std::string> events;
};

TEST_F(AudioManagerTest, SetUpLeavesTheDriverReady) {
    run(func_800B84F0);
    EXPECT_EQ(AudioFrameSamples(rdram), 736);
    EXPECT_EQ(AudioFrameSamplesMin(rdram), 720);
    EXPECT_EQ(AudioFrameSamplesMax(rdram), 832);
    EXPECT_EQ(os.ai_frequency, 22050u);
    EXPECT_EQ(MusicState(rdram), MusicIdle);
    EXPECT_EQ(RequestedBgmId(rdram), -1);
    EXPECT_EQ(MusicVolume(rdram), 0x7FFF);
    EXPECT_EQ(MusicVolumeTarget(rdram), 0x7FFF);
    EXPECT_EQ(CurrentBgmId(rdram), 0);
    EXPECT_EQ(AudioDriverTick(rdram), 0);
    EXPECT_EQ(SequenceCount(rdram), 3);
    EXPECT_NE(MusicBank(rdram), 0u);
    EXPECT_NE(SoundBank(rdram), 0u);
    // The DMA buffers on their list in index order, each with its own block.
    for (uint32_t i = 0; i < kAudioDmaBufferCount; ++i) {
        const View<AudioDmaBuffer> b = AudioDmaBuffers(rdram, i);
        EXPECT_EQ(b[AudioDmaBuffer::next].get(), i + 1 < kAudioDmaBufferCount ? AudioDmaBuffers.at(i + 1) : 0u) << i;
        EXPECT_EQ(b[AudioDmaBuffer::prev].get(), i > 0 ? AudioDmaBuffers.at(i - 1) : 0u) << i;
        if (i > 0) {
            EXPECT_EQ(b[AudioDmaBuffer::data], AudioDmaBuffers(rdram, i - 1)[AudioDmaBuffer::data] + 2048) << i;
        }
    }
    for (uint32_t i = 0; i < 3; ++i) {
        const View<AudioFrameInfo> f(rdram, AudioFrameInfos(rdram, i));
        EXPECT_EQ(f[AudioFrameInfo::doneType], 2);
        EXPECT_EQ(f[AudioFrameInfo::doneInfo], f.addr());
        EXPECT_NE(f[AudioFrameInfo::outputBuffer], 0u);
    }
    EXPECT_EQ(AudioCommandLists(rdram, 1), AudioCommandLists(rdram, 0) + kAudioCommandListBytes);
    // The room effect between the aux and the main bus.
    const View<Synthesizer> s(rdram, SynthesizerRecord);
    // The effect filter is part of the aux bus record, so its address is computed from the bus and
    // not loaded as a pointer. The checks then follow the chain: the effect pulls from the aux
    // bus, and the main bus's first input is the effect.
    const GuestAddr fx = s[Synthesizer::auxBuses] + AuxBusFilter::effect;
    EXPECT_EQ(View<AudioFilter>(rdram, fx)[AudioFilter::pull], kAlFxPull);
    EXPECT_EQ(View<AudioFilter>(rdram, fx)[AudioFilter::source], s[Synthesizer::auxBuses].get());
    EXPECT_EQ(load<uint32_t>(rdram, View<MainBusFilter>(rdram, s[Synthesizer::mainBus])[MainBusFilter::inputs]), fx);
    EXPECT_EQ(View<EffectFilter>(rdram, fx)[EffectFilter::lineCount], 3);
    // Every request free, each with its slot; the release queue empty.
    for (uint32_t i = 0; i < kSoundRequestCount; ++i) {
        EXPECT_EQ(request(i)[SoundRequest::flags], 0u);
        EXPECT_EQ(request(i)[SoundRequest::slot], SoundSlots.at(i));
        EXPECT_EQ(slot(i)[SoundSlot::handle], -1);
    }
    EXPECT_EQ(release_states(), std::vector<int32_t>(16, 0));
}

TEST_F(AudioManagerTest, FramesAlternateWithUpdatesAndFollowTheBacklog) {
    run(AudioMgr_InitThread);
    ASSERT_EQ(os.threads.size(), 1u);  // the main thread of the fixture is not a console thread here
    const FakeThread& t = os.threads.begin()->second;
    EXPECT_EQ(t.entry, kAudioThreadEntry);
    EXPECT_EQ(t.priority, kAudioThreadPriority);
    EXPECT_TRUE(t.started);
    audio_slot = static_cast<int32_t>(peek<uint8_t>(t.arg));

    // Retraces (types 1 and 5) build a frame and update, then update only; 2, 3 and 6 change
    // nothing. Backlogs of 0, 10, 112 and 113 samples give 832, 816, 720 and 720.
    script = {{1, 0}, {5, 0}, {2, 0}, {3, 0}, {5, 40}, {1, 40}, {6, 0}, {1, 448}, {1, 0}, {1, 452}};
    // The expected sizes fit 832 less the backlog in samples, cut down to a multiple of 16 and
    // held at 720 or more: 832 - 10 = 822 gives 816, 832 - 113 = 719 gives 720. With the script
    // used up the thread waits on an empty queue, which surfaces as WouldBlock.
    EXPECT_THROW(run(AudioMgr_AudioThread, {t.arg}), WouldBlock);
    EXPECT_EQ(AudioThreadSlotId(rdram), static_cast<uint32_t>(audio_slot));
    // The tick rises on the seven retrace messages, and the task count on the first, third, fifth
    // and seventh of them. Repeated entries mark messages that changed nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"tick 0 tasks 0", "tick 1 tasks 1", "tick 2 tasks 1", "tick 2 tasks 1",
                                                "tick 2 tasks 1", "tick 3 tasks 2", "tick 4 tasks 2", "tick 4 tasks 2",
                                                "tick 5 tasks 3", "tick 6 tasks 3", "tick 7 tasks 4"}));
    ASSERT_EQ(sent.size(), 4u);
    std::vector<int16_t> counts;
    for (size_t i = 0; i < sent.size(); ++i) {
        // Frame records rotate by three and command lists by two, so the fourth frame uses record
        // 0 again with list 1.
        EXPECT_EQ(sent[i].info, AudioFrameInfos(rdram, static_cast<uint32_t>(i % 3))) << i;
        counts.push_back(sent[i].samples);
        EXPECT_EQ(sent[i].list, AudioCommandLists(rdram, static_cast<uint32_t>(i % 2))) << i;
        EXPECT_GT(sent[i].bytes, 0u);
        EXPECT_EQ(sent[i].bytes % 8, 0u);
        const View<AudioFrameInfo> f(rdram, sent[i].info);
        const View<OSTask> task = f[AudioFrameInfo::task][SchedulerTask::task];
        EXPECT_EQ(task[OSTask::type], kTaskTypeAudio);
        EXPECT_EQ(task[OSTask::ucode_boot], kAudioUcodeBoot);
        EXPECT_EQ(task[OSTask::ucode], kAudioUcode);
        EXPECT_EQ(task[OSTask::ucode_data], kAudioUcodeData);
        EXPECT_EQ(task[OSTask::ucode_data_size], kAudioUcodeDataSize);
        EXPECT_EQ(f[AudioFrameInfo::task][SchedulerTask::flags], kTaskNeedsRsp);
        EXPECT_EQ(f[AudioFrameInfo::task][SchedulerTask::reply_queue], AudioReplyQueue);
    }
    EXPECT_EQ(counts, (std::vector<int16_t>{832, 816, 720, 720}));
    // Each frame hands the one finished before it to the interface; the first hands nothing.
    ASSERT_EQ(os.ai_buffers.size(), 3u);
    // Four frames were built but only the first three were handed on, each by its successor. A
    // stereo sample is 4 bytes, so frame 0 hands over 832 x 4 = 3328.
    for (size_t i = 0; i < 3; ++i) {
        const View<AudioFrameInfo> f(rdram, AudioFrameInfos(rdram, static_cast<uint32_t>(i)));
        EXPECT_EQ(os.ai_buffers[i].addr, f[AudioFrameInfo::outputBuffer]);
        EXPECT_EQ(os.ai_buffers[i].bytes, 4u * static_cast<uint32_t>(counts[i]));
    }
}

TEST_F(AudioManagerTest, PreNmiStopsEveryFurtherFrame) {
    run(AudioMgr_InitThread);
    const FakeThread& t = os.threads.begin()->second;
    // Type 4 arrives after one full frame. Three retraces follow it, enough for both a frame and
    // an update if the thread still acted on them.
    script = {{1, 0}, {4, 0}, {1, 0}, {5, 0}, {1, 0}};
    EXPECT_THROW(run(AudioMgr_AudioThread, {t.arg}), WouldBlock);
    EXPECT_TRUE(script.empty());  // it kept taking messages, and did nothing with them
    EXPECT_EQ(tasks.size(), 1u);
    EXPECT_EQ(AudioDriverTick(rdram), 1);
}

TEST_F(AudioManagerTest, NoFreeThreadSlotRunsWithoutSound) {
    for (uint32_t i = 0; i < kThreadSlotCount; ++i) ThreadSlots(rdram, i)[ThreadSlot::state] = kSlotCreated;
    run(AudioMgr_InitThread);
    EXPECT_TRUE(os.threads.empty());
    EXPECT_EQ(MusicState(rdram), MusicIdle);  // the set-up still ran
}

// The game sizes each frame from the interface's length, which the runtime takes from the port's
// output queue. On a clock the test holds, the game hands a frame every 1/30 s (late or early by
// up to `jitter` s) and the device pulls its buffer at its own rate, 1 % either side of 22,050 Hz:
// once the queue has filled, every pull must find a whole buffer and the 150 ms cap must drop
// nothing, so the frames average exactly what the device plays; and half the audio is pulled
// within 60 ms of its hand-over.
TEST_F(AudioManagerTest, SteadyFramesKeepPaceWithTheDevice) {
    run(func_800B84F0);
    constexpr uint32_t kRate = 22050;
    // Static because the callback below captures nothing and can reach only static variables.
    static tezo::AudioRing ring;
    static size_t pull = 0;
    pull = tezo::audio_device_buffer_frames(kRate);
    n64os::set_audio_callbacks({nullptr, [] { return ring.lead(pull); }, nullptr});
    struct Case {
        double device_speed, jitter;
    } cases[] = {{1.0, 0.0}, {1.0, 0.004}, {1.01, 0.004}, {0.99, 0.004}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device_speed);
        ring.reset(tezo::audio_window_frames(kRate));
        std::vector<int16_t> samples(2 * 1024);
        uint32_t seed = 1;
        const auto jitter = [&] {
            // The upper 24 bits of the generator are scaled to -1 up to just under 1 and then by
            // the case's jitter. The seed restarts at 1, so a case sees the same sequence on each
            // run.
            seed = seed * 1664525u + 1013904223u;
            return c.jitter * (static_cast<double>(seed >> 8) / double(1u << 24) * 2.0 - 1.0);
        };
        constexpr int kFrames = 1800, kSettled = 150;  // a minute; the first five seconds fill the queue
        int frame = 0;
        uint32_t pulls = 0, previous = 0;
        size_t short_pulls = 0, dropped = 0;
        bool full = false;
        uint64_t settled_samples = 0;
        double next_frame = 0.0;
        // Beside the ring, when each queued run of frames was handed over; and for every frame
        // pulled once the queue has settled, how long after its hand-over.
        struct Run {
            size_t frames;
            double handed;
        };
        std::deque<Run> runs;
        std::vector<std::pair<double, size_t>> waits;  // (seconds, frames)
        auto take = [&](size_t n, double now, bool record) {
            // Mirrors in runs what left the ring, oldest first, splitting a run that is only
            // partly used. The caller must pass just the number of frames that left, or
            // runs.front() would be called on an empty queue.
            while (n > 0) {
                const size_t k = std::min(n, runs.front().frames);
                if (record) waits.emplace_back(now - runs.front().handed, k);
                runs.front().frames -= k;
                if (runs.front().frames == 0) runs.pop_front();
                n -= k;
            }
        };
        while (frame < kFrames) {
            // Computed from the count of pulls rather than summed up, so no rounding error builds
            // up. The earlier of the two events is handled first; at equal times the game's frame
            // goes ahead.
            const double next_pull = pulls * static_cast<double>(pull) / (kRate * c.device_speed);
            if (next_pull < next_frame) {
                const size_t got = ring.pop(samples.data(), pull);
                take(got, next_pull, frame >= kSettled);
                full = full || got == pull;
                // Short pulls count only once a whole buffer has been served, since the queue
                // starts out empty.
                if (full && got < pull) ++short_pulls;
                ++pulls;
                continue;
            }
            // Entered before the push, because take removes the frames that the push dropped from
            // runs straight afterwards.
            if (previous != 0) runs.push_back({previous, next_frame});
            const size_t lost = ring.push(samples.data(), previous);
            take(lost, next_frame, false);
            dropped += lost;
            const uint32_t backlog = n64os::get_remaining_audio_bytes() >> 2;
            // The size is chosen from what is queued after the last frame was handed over, and the
            // new frame itself goes in one pass later, as in the driver. The shift above turned
            // bytes into samples of 4 bytes.
            previous = static_cast<uint32_t>(audio::frame_sample_count(rdram, backlog));
            if (frame >= kSettled) settled_samples += previous;
            ++frame;
            // Jitter is added to the even 1/30 s grid, not to the last frame's time, so one late
            // frame does not push back the others.
            next_frame = frame / 30.0 + jitter();
        }
        EXPECT_EQ(short_pulls, 0u);
        EXPECT_EQ(dropped, 0u);
        const double played_per_frame = kRate * c.device_speed / 30.0;
        // The tolerance is 0.2 percent, about 1.5 samples in the 735 a frame plays at 22050 Hz,
        // well below the 1 percent by which the device speeds differ.
        EXPECT_NEAR(static_cast<double>(settled_samples) / (kFrames - kSettled), played_per_frame, 0.002 * played_per_frame);
        std::sort(waits.begin(), waits.end());
        size_t total = 0;
        for (const auto& w : waits) total += w.second;
        ASSERT_GT(total, 0u);
        double median = 0, longest = waits.back().first;
        // Median weighted by frames: the waits are sorted, and the first one at which half of the
        // frames are reached is taken. With 100 frames at 10 ms and 300 at 50 ms, the sum 100 is
        // short of half of 400, so the result is 50 ms.
        for (size_t seen = 0, i = 0; i < waits.size(); ++i) {
            seen += waits[i].second;
            if (2 * seen >= total) {
                median = waits[i].first;
                break;
            }
        }
        EXPECT_LE(median, 0.060);
        std::printf("[TEZO/Audio] device at %.0f Hz, jitter %.0f ms: %u-frame pulls; hand-over to pull median %.1f ms, "
                    "longest %.1f ms; %zu short pulls, %zu frames dropped\n",
                    kRate * c.device_speed, c.jitter * 1000, static_cast<unsigned>(pull), median * 1000, longest * 1000,
                    short_pulls, dropped);
    }
    n64os::set_audio_callbacks({});
}

// ---- music --------------------------------------------------------------------------------

class MusicTest : public AudioDriverTest {
protected:
    // Plays `id` from idle: one update starts it.
    void start(int32_t id) {
        // No audio frames are built here, so nothing moves the player on by itself and its state
        // is set to Playing by hand.
        run(AudioGeneral_PlayBGM, {id});
        music_update();
        music_player_state(Playing);
    }
    int32_t status() { return run(func_800BB578); }
    // Volume events the music player has been posted.
    int32_t volume_posts();
};

int32_t MusicTest::volume_posts() {
    int32_t n = 0;
    // Walks the list of pending events by the link in the first word of each item. No audio frame
    // runs in these tests to consume the events, so posts add up until the queue is flushed.
    const View<SeqPlayer> p(rdram, MusicPlayer(rdram));
    for (GuestAddr i = load<uint32_t>(rdram, p.addr_of(SeqPlayer::eventQueue) + EventQueue::pendingList.offset); i != 0;
         i = load<uint32_t>(rdram, i)) {
        n += load<int16_t>(rdram, i + EventQueueItem::event.offset) == PlayerVolume;
    }
    return n;
}

TEST_F(MusicTest, ARequestWhileIdleStartsAtTheNextUpdateAtFullVolume) {
    run(AudioGeneral_PlayBGM, {kBgmB});
    EXPECT_EQ(CurrentBgmId(rdram), kBgmB);
    EXPECT_EQ(MusicState(rdram), MusicIdle);
    music_update();
    EXPECT_EQ(MusicState(rdram), MusicPlaying);
    EXPECT_EQ(PlayingBgmId(rdram), kBgmB);
    EXPECT_EQ(RequestedBgmId(rdram), -1);
    EXPECT_EQ(MusicVolume(rdram), 0x7FFF);
    EXPECT_EQ(MusicVolumeSent(rdram), 0x7FFF);
    EXPECT_EQ(volume_posts(), 1);
    EXPECT_EQ(peek_bytes(MusicSequenceData(rdram), sequence_b.size()), sequence_b);
    EXPECT_EQ(status(), 2);
    music_player_state(Playing);
    // A ramp to half over 32 updates is still under way after one, and the status gains 0x10 for
    // it.
    run(func_80021FF8, {-1, 32, 0x3FFF});
    music_update();
    EXPECT_EQ(status(), 0x12);
}

TEST_F(MusicTest, SwitchingWaitsForFourStoppedUpdatesAndRestartsTheSameId) {
    for (const int32_t next : {kBgmA, kBgmB}) {
        SCOPED_TRACE(next);
        start(kBgmB);
        run(AudioGeneral_PlayBGM, {next});
        music_update();
        EXPECT_EQ(MusicState(rdram), MusicStopping);
        EXPECT_EQ(MusicStopDelay(rdram), 4);
        music_update();  // the player has not stopped yet: no count
        EXPECT_EQ(MusicStopDelay(rdram), 4);
        music_player_state(Stopped);
        // The delay of 4 runs down only while the player reports Stopped, so three updates still
        // leave the music stopping and the fourth starts the new sequence.
        for (int i = 0; i < 3; ++i) music_update();
        EXPECT_EQ(MusicState(rdram), MusicStopping);
        music_update();
        EXPECT_EQ(MusicState(rdram), MusicPlaying);
        EXPECT_EQ(PlayingBgmId(rdram), next);
        EXPECT_EQ(RequestedBgmId(rdram), -1);
        // A sequence that ends by itself stops the music the same way.
        music_player_state(Stopped);
        music_update();
        EXPECT_EQ(MusicState(rdram), MusicStopping);
        for (int i = 0; i < 4; ++i) music_update();
        EXPECT_EQ(MusicState(rdram), MusicIdle);
    }
}

TEST_F(MusicTest, RampsAndFades) {
    struct Row {
        const char* name;
        recomp_func_t* call;
        std::vector<int32_t> args;
        int32_t from;
        int32_t step;
        std::vector<std::pair<int32_t, int32_t>> points;  // (updates, volume)
        bool stops;
    };
    // A step is the full range divided by the duration and cut to a whole number, whatever the
    // distance: 32767 / 30 = 1092, and 30 steps leave 7 for a 31st update. A ramp to half over 32
    // steps by 1023 and arrives at the 17th, where 15376 is held at the target 16383.
    const std::vector<Row> rows = {
        {"fade out over 30", AudioGeneral_BGMFadeOut, {30}, 0x7FFF, 1092, {{30, 7}, {31, 0}}, true},
        {"ramp to half over 32", func_80021FF8, {-1, 32, 0x3FFF}, 0x7FFF, 1023, {{16, 16399}, {17, 16383}}, false},
        {"fade in over 10", AudioGeneral_BGMFadeIn, {10}, 0, 3276, {{1, 3276}, {10, 32760}, {11, 0x7FFF}}, false},
        {"duration 0 taken as 1", AudioGeneral_BGMFadeOut, {0}, 0x7FFF, 0x7FFF, {{1, 0}}, true},
        {"duration 65536 taken as 1", AudioGeneral_BGMFadeOut, {65536}, 0x7FFF, 0x7FFF, {{1, 0}}, true},
        {"at the target already", func_80021FF8, {-1, 32, 0x7FFF}, 0x7FFF, 1023, {{1, 0x7FFF}}, false},
        {"fade out from silence", AudioGeneral_BGMFadeOut, {30}, 0, 1092, {{1, 0}, {5, 0}}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        start(kBgmA);
        // Drops the volume event that the start posted, and the three volumes are set alike below
        // so that no step is owed before the call.
        run(alEvtqFlush, {View<SeqPlayer>(rdram, MusicPlayer(rdram)).addr_of(SeqPlayer::eventQueue)});
        MusicVolume(rdram) = r.from;
        MusicVolumeSent(rdram) = r.from;
        MusicVolumeTarget(rdram) = r.from;
        const int32_t posts = volume_posts();
        if (r.args.size() == 1) {
            run(r.call, {r.args[0]});
        } else {
            run(r.call, {r.args[0], r.args[1], r.args[2]});
        }
        EXPECT_EQ(MusicVolumeStep(rdram), r.step);
        int32_t done = 0;
        for (const auto& [updates, volume] : r.points) {
            // done carries over from point to point, so the update numbers count from the start of
            // the ramp: after {30, 7}, the point {31, 0} needs one more.
            for (; done < updates; ++done) music_update();
            EXPECT_EQ(MusicVolume(rdram), volume) << updates;
        }
        // A fade out stops the music when it arrives at 0; the one that starts from 0 has nowhere
        // to go and leaves it playing.
        EXPECT_EQ(MusicState(rdram), r.stops ? MusicStopping : MusicPlaying);
        EXPECT_EQ(MusicRampBusy(rdram), 0);
        if (r.points.back().second == r.from) {
            EXPECT_EQ(volume_posts(), posts);  // nothing moved, nothing sent
        }
        // Back to idle for the next row.
        run(AudioMgr_StopMusic);
        music_player_state(Stopped);
        for (int i = 0; i < 4; ++i) music_update();
        ASSERT_EQ(MusicState(rdram), MusicIdle);
    }
}

// A volume step that the player's queue had no room for is sent again at the next update, so
// the player still ends at the ramp's target.
TEST_F(MusicTest, AVolumeStepAFullQueueDroppedIsSentAgain) {
    start(kBgmA);
    const GuestAddr queue = View<SeqPlayer>(rdram, MusicPlayer(rdram)).addr_of(SeqPlayer::eventQueue);
    run(alEvtqFlush, {queue});
    // Note-off events far ahead use up the free list. Being of another type, they do not show in
    // volume_posts.
    constexpr GuestAddr kFarEvent = 0x803F0000;
    store<int16_t>(rdram, kFarEvent, NoteOff);
    while (load<uint32_t>(rdram, queue + EventQueue::freeList.offset) != 0) run(alEvtqPostEvent, {queue, kFarEvent, 1000000});
    run(func_80021FF8, {-1, 1, 0x3FFF});  // one update to half
    music_update();
    EXPECT_EQ(MusicVolume(rdram), 0x3FFF);
    EXPECT_EQ(volume_posts(), 0);  // no room: dropped
    // Flushing returns the items to the free list; the ramp is over by now, so a post in the next
    // update can only be the dropped one.
    run(alEvtqFlush, {queue});
    music_update();
    ASSERT_EQ(volume_posts(), 1);
    const GuestAddr item = load<uint32_t>(rdram, queue + EventQueue::pendingList.offset);
    EXPECT_EQ(load<int16_t>(rdram, item + EventQueueItem::event.offset + 4), 0x3FFF);
    EXPECT_EQ(MusicVolumeSent(rdram), 0x3FFF);
    music_update();
    EXPECT_EQ(volume_posts(), 1);  // sent once
}

TEST_F(MusicTest, SequencesTheBufferCannotTakeSilenceTheMusicAndWait) {
    for (const int32_t bad : {kBgmMissing, kBgmTooLong}) {
        SCOPED_TRACE(bad);
        start(kBgmA);
        run(AudioGeneral_PlayBGM, {bad});
        music_update();
        EXPECT_EQ(MusicState(rdram), MusicStopping);
        music_player_state(Stopped);
        // Twice the stop delay, so that a start that was merely late would show.
        for (int i = 0; i < 8; ++i) music_update();
        EXPECT_EQ(MusicState(rdram), MusicIdle);
        EXPECT_EQ(RequestedBgmId(rdram), bad);  // never started, never cleared
        // The reader record behind the buffer is untouched.
        EXPECT_EQ(peek_bytes(MusicSequenceData(rdram), sequence_a.size()), sequence_a);
        run(AudioGeneral_PlayBGM, {kBgmA});  // a later request replaces it
        music_update();
        EXPECT_EQ(MusicState(rdram), MusicPlaying);
        run(AudioMgr_StopMusic);
        music_player_state(Stopped);
        for (int i = 0; i < 4; ++i) music_update();
    }
}

TEST_F(MusicTest, TheDriverTickUpdatesOnEverySecondCall) {
    run(AudioGeneral_PlayBGM, {kBgmA});
    run(AudioDriver_Update);
    EXPECT_EQ(MusicState(rdram), MusicPlaying);  // the first call does the work
    // This request arrives before the second call, which only counts the tick; the third call
    // picks it up.
    run(AudioGeneral_PlayBGM, {kBgmB});
    run(AudioDriver_Update);
    EXPECT_EQ(MusicState(rdram), MusicPlaying);
    run(AudioDriver_Update);
    EXPECT_EQ(MusicState(rdram), MusicStopping);
    EXPECT_EQ(AudioDriverTick(rdram), 3);
}

// ---- sound effects -----------------------------------------------------------------------

class SoundEffectTest : public AudioDriverTest {
protected:
    static constexpr uint16_t kForever = 0xFFFF;  // a negative wait: pauses for good
    int32_t running() {
        int32_t n = 0;
        for (uint32_t i = 0; i < kSoundRequestCount; ++i) n += request(i)[SoundRequest::flags] != 0;
        return n;
    }
    // Sound updates until request `i` is free; the count, or -1 past `limit`.
    int32_t updates_until_free(uint32_t i, int32_t limit) {
        for (int32_t n = 1; n <= limit; ++n) {
            sound_update();
            if (request(i)[SoundRequest::flags] == 0) return n;
        }
        return -1;
    }
};

TEST_F(SoundEffectTest, ANinthStartFindsNoRequest) {
    sound(5, {kForever});
    // Each start takes one of the eight requests and keeps it, as the script pauses for good; the
    // ninth has nowhere to go and must leave the others alone.
    for (int i = 0; i < 9; ++i) run(func_800B9000, {5});
    for (uint32_t i = 0; i < kSoundRequestCount; ++i) EXPECT_EQ(request(i)[SoundRequest::flags], 0x07u) << i;
    EXPECT_EQ(run(func_8002206C, {5, 0x1000, 10}), -1);
    // The refused call asked for 0x1000, so a target still at 0x7FFF shows that it changed none.
    for (uint32_t i = 0; i < kSoundRequestCount; ++i) EXPECT_EQ(request(i)[SoundRequest::targetVolume], 0x7FFF);
}

TEST_F(SoundEffectTest, AScriptWaitsForItsSoundThenEndsAndFreesIt) {
    // The 1 is a pause of one update. It ends the first pass, after which the chosen sound is
    // pushed to the player and gets its handle.
    sound(5, {ScriptSelectSound, kOneShot, ScriptPlay, 1, ScriptWaitSound, ScriptEnd});
    run(func_800B9000, {5});
    sound_update();
    const int16_t handle = slot(0)[SoundSlot::handle];
    ASSERT_GE(handle, 0);
    EXPECT_EQ(sounds_held(), 1);
    sound_state(handle, Playing);
    for (int i = 0; i < 3; ++i) sound_update();
    EXPECT_EQ(request(0)[SoundRequest::flags], 0x07u);  // still waiting
    EXPECT_EQ(SoundStatus(rdram) & kSoundRequestsRunning, kSoundRequestsRunning);
    // Now the script passes its wait and ends. The next update frees the request, but the sound
    // stays allocated until the release queue has stopped it and seen it stopped.
    sound_state(handle, Stopped);
    sound_update();
    EXPECT_EQ(request(0)[SoundRequest::flags], 0u);
    EXPECT_EQ(release_states()[0], kReleaseStop);
    sound_update();  // the stop is sent
    EXPECT_EQ(release_states()[0], kReleaseWaitStopped);
    EXPECT_EQ(SoundStatus(rdram) & kSoundReleasesPending, kSoundReleasesPending);
    EXPECT_EQ(SoundStatus(rdram) & kSoundRequestsRunning, 0);
    sound_update();  // stopped: freed
    EXPECT_EQ(sounds_held(), 0);
    sound_update();
    EXPECT_EQ(SoundStatus(rdram) & kSoundReleasesPending, 0);

    // Without the wait word the script ends before any push: the sound is never allocated.
    sound(6, {ScriptSelectSound, kOneShot, ScriptPlay, ScriptWaitSound, ScriptEnd});
    run(func_800B9000, {6});
    sound_update();
    EXPECT_EQ(request(0)[SoundRequest::flags], 0u);
    EXPECT_EQ(sounds_held(), 0);
}

TEST_F(SoundEffectTest, ScriptsLoopMarkAndBound) {
    struct Row {
        const char* name;
        std::vector<uint16_t> script;
        int32_t updates;  // until the request is free
    };
    // A pause of n takes n updates and the words behind it run in the one after: three passes of
    // 10 give 30 + 1 = 31, and 0, 0, 2 gives 2 + 1 = 3. A script without a pause is done in 1,
    // even one that circles, and -1 stands for still running after 40 updates.
    const std::vector<Row> rows = {
        {"three passes of ten", {ScriptLoopBegin, 3, 10, ScriptLoopEnd, ScriptEnd}, 31},
        {"a wait of 0 is no pause", {0, 0, 2, ScriptEnd}, 3},
        {"unknown words do nothing", {0x4010, 0x7FFF, ScriptEnd}, 1},
        {"a mark cycle without waits is cut", {ScriptSetMark, ScriptGotoMark}, 1},
        {"a loop end without a beginning ends", {ScriptLoopEnd, 5, ScriptEnd}, 1},
        {"a mark with a wait repeats", {ScriptSetMark, 4, ScriptGotoMark}, -1},
    };
    int32_t id = 10;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        sound(id, r.script);
        run(func_800B9000, {id});
        slot(0)[SoundSlot::loopStart] = 0u;  // a fresh slot
        EXPECT_EQ(updates_until_free(0, 40), r.updates);
        run(func_80022124);
        ++id;
    }
}

TEST_F(SoundEffectTest, GroupsStopEachOther) {
    sound(20, {kForever}, 5);
    sound(21, {kForever});
    sound(22, {ScriptSetGroup, 5, ScriptEnd});
    sound(23, {ScriptSetGroup, 0, ScriptSetVolume, 0x1234, 3, ScriptEnd});
    // Taking a request for a grouped sound stops the others of its group; group 0 stops none.
    run(func_800B9000, {20});
    run(func_800B9000, {21});
    run(func_800B9000, {21});
    // Requests 1 and 2 have group 0 and both stay. This second start of sound 20 takes request 3
    // and stops request 0, which leaves three.
    run(func_800B9000, {20});
    EXPECT_EQ(request(0)[SoundRequest::flags], 0u);
    EXPECT_EQ(running(), 3);
    // The group command stops group 5, then waits the operand's 5 updates.
    run(func_800B9000, {22});
    // Five updates of pause and one to end; the sound of group 5 in request 3 was stopped on the
    // way, and the two without a group are left.
    EXPECT_EQ(updates_until_free(0, 20), 6);
    EXPECT_EQ(request(3)[SoundRequest::flags], 0u);
    EXPECT_EQ(running(), 2);
    // Operand 0 stops every request without a group, this one too; its script runs to its wait.
    run(func_800B9000, {23});
    sound_update();
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(slot(0)[SoundSlot::volume], 0x1234);
    EXPECT_EQ(slot(0)[SoundSlot::group], 0);
    const int32_t age = request(0)[SoundRequest::age];
    sound_update();
    EXPECT_EQ(request(0)[SoundRequest::age], age);
}

TEST_F(SoundEffectTest, StopAllFreesEverySoundTwoUpdatesLater) {
    sound(30, {ScriptSelectSound, kHeld, ScriptPlay, kForever});
    for (int i = 0; i < 8; ++i) run(func_800B9000, {30});
    sound_update();
    EXPECT_EQ(sounds_held(), 8);
    run(func_80022124);
    EXPECT_EQ(running(), 0);
    sound_update();
    EXPECT_EQ(sounds_held(), 8);  // stops sent
    // Handles 0 to 7 are the eight sounds, the first taken from a fresh player. Their stopped
    // state is set by hand in place of the player's own progress, and the following update frees
    // them.
    for (int16_t h = 0; h < 8; ++h) sound_state(h, Stopped);
    sound_update();
    EXPECT_EQ(sounds_held(), 0);
    EXPECT_EQ(release_states(), std::vector<int32_t>(16, 0));
}

TEST_F(SoundEffectTest, RequestVolumeAndPanReachTheSlot) {
    sound(31, {ScriptSelectSound, kOneShot, ScriptPlay, kForever});
    EXPECT_EQ(run(func_8002206C, {31, 0x4000, 20}), 0);
    EXPECT_EQ(request(0)[SoundRequest::currentVolume], 0x7FFF);
    sound_update();
    EXPECT_EQ(request(0)[SoundRequest::currentVolume], 0x4000);
    EXPECT_EQ(slot(0)[SoundSlot::pan], 20);
    EXPECT_EQ(slot(0)[SoundSlot::dirty], 0u);
    run(func_800220F4, {31});
    EXPECT_EQ(running(), 0);
}

TEST_F(SoundEffectTest, UnknownSoundNumbersPlayNothing) {
    for (const uint16_t number : {uint16_t{0x0000}, uint16_t{0x0102}, uint16_t{0x7F00}}) {
        SCOPED_TRACE(number);
        sound(40 + number % 7, {ScriptSelectSound, number, ScriptPlay, kForever});
        run(func_800B9000, {40 + number % 7});
        sound_update();
        EXPECT_EQ(slot(0)[SoundSlot::handle], -1);
        EXPECT_EQ(sounds_held(), 0);
        run(func_80022124);
    }
}

TEST_F(SoundEffectTest, ReleasesAreNeverLost) {
    // A full release queue: the release waits and goes in once an entry frees.
    sound(50, {ScriptSelectSound, kHeld, ScriptPlay, kForever});
    run(func_800B9000, {50});
    sound_update();
    ASSERT_EQ(sounds_held(), 1);
    // Stops for handle 19 take up the whole release queue, so the held sound finds no entry when
    // its request is stopped. It has to be kept aside until the updates have worked off some of
    // these.
    for (uint32_t i = 0; i < kSoundReleaseCount; ++i) {
        SoundReleases(rdram, i)[SoundReleaseEntry::handle] = int16_t{19};
        SoundReleases(rdram, i)[SoundReleaseEntry::state] = kReleaseStop;
    }
    run(func_80022124);
    for (int i = 0; i < 4; ++i) sound_update();
    EXPECT_EQ(sounds_held(), 0);
    EXPECT_EQ(release_states(), std::vector<int32_t>(16, 0));

    // A second play over a held handle queues the old one: a one-shot to be freed once it
    // has played out, a sound that never ends by itself stopped first.
    struct Row {
        uint16_t number;
        int32_t state;
    };
    for (const Row& r : {Row{kOneShot, kReleaseWaitStopped}, Row{kHeld, kReleaseStop}}) {
        // The pause lets the first play reach the player before the second one runs in the next
        // update, so the slot already holds a handle that has to be given up.
        sound(51, {ScriptSelectSound, r.number, ScriptPlay, 1, ScriptPlay, kForever});
        run(func_800B9000, {51});
        sound_update();
        const int16_t first = slot(0)[SoundSlot::handle];
        sound_update();
        EXPECT_NE(slot(0)[SoundSlot::handle], first);
        EXPECT_EQ(SoundReleases(rdram, 0)[SoundReleaseEntry::handle], first);
        EXPECT_EQ(release_states()[0], r.state);
        run(func_80022124);
        for (int16_t h = 0; h < 20; ++h) sound_state(h, Stopped);
        for (int i = 0; i < 3; ++i) sound_update();
        EXPECT_EQ(sounds_held(), 0);
    }
}

// ---- the sound emitter --------------------------------------------------------------------

class EmitterTest : public SoundEffectTest {
protected:
    static constexpr int32_t kSound = 60;
    EmitterTest() {
        // The two words of the emitter's type entry are function addresses; the second is
        // func_80031FF4, the update that run_emitter calls.
        poke<uint32_t>(ProcessTypeTable + ProcessType::kSize * kSoundEmitterType, 0x80031D94u);
        poke<uint32_t>(ProcessTypeTable + ProcessType::kSize * kSoundEmitterType + 4, 0x80031FF4u);
        FrameStep(rdram) = 1.0f;
        sound(kSound, {40, ScriptEnd});
    }
    // Runs the emitter's update with one sound update a frame until it ends; the frame and
    // target volume of every play after the first.
    std::vector<std::pair<int32_t, int32_t>> run_emitter(GuestAddr e, int32_t* ended_at) {
        std::vector<std::pair<int32_t, int32_t>> plays;
        // Starts from the plays already made at creation, so that only later ones are reported.
        uint16_t count = peek<uint16_t>(e + SoundEmitter::playCount.offset);
        // The limit keeps an emitter that fails to end from hanging the test; ended_at then keeps
        // the caller's value.
        for (int32_t frame = 1; frame < 400; ++frame) {
            sound_update();
            if (run(func_80031FF4, {e}) == -1) {
                *ended_at = frame;
                EXPECT_EQ(peek<uint32_t>(e + Process::flags.offset), 0u);
                return plays;
            }
            const uint16_t now = peek<uint16_t>(e + SoundEmitter::playCount.offset);
            if (now != count) {
                // The emitter keeps a 4-byte request pointer per play, so the old count is the
                // index of the newest one.
                const GuestAddr r = peek<uint32_t>(e + SoundEmitter::emitterRequests + 4 * count);
                plays.emplace_back(frame, peek<int32_t>(r + SoundRequest::targetVolume.offset));
                count = now;
            }
        }
        return plays;
    }
};

TEST(EmitterInterval, GrowsAsTheVolumeFalls) {
    // A frame is added per 0x800 of volume lost, with the first step below 0x7900: 0x78FF to
    // 0x7100 gives 1, 0x70FF gives 2, and below 0x0100 the interval reaches 16.
    for (const auto& [volume, frames] : {std::pair{0x7FFF, 0.0f}, {0x7900, 0.0f}, {0x78FF, 1.0f}, {0x7100, 1.0f},
                                          {0x70FF, 2.0f}, {0x0100, 15.0f}, {0x00FF, 16.0f}, {0, 16.0f}}) {
        EXPECT_EQ(audio::emitter_interval(volume), frames) << volume;
    }
}

TEST_F(EmitterTest, RepeatsQuieterAndEndsWhenItsSoundsAreOver) {
    struct Row {
        uint32_t mode;
        int32_t volume;
        std::vector<std::pair<int32_t, int32_t>> repeats;
    };
    // Each repeat is 0x800 quieter, 0x4000 then 0x3800 then 0x3000, but not below 0x1000, which is
    // why a start at 0x0800 repeats louder than it began. Full volume and mode 0x100 give no
    // repeats.
    for (const Row& r : {Row{0, 0x4000, {{9, 0x3800}, {18, 0x3000}}}, Row{0, 0x7FFF, {}}, Row{0x100, 0x4000, {}},
                         Row{0, 0x0800, {{16, 0x1000}, {32, 0x1000}}}}) {
        SCOPED_TRACE(r.volume);
        EXPECT_EQ(run(func_80031C90, {r.mode, kSound, r.volume, 64}), 1);
        const GuestAddr e = LastCreatedProcess(rdram);
        EXPECT_EQ(request(0)[SoundRequest::targetVolume], r.volume);
        // Mode 1 joins the emitter that exists and returns 2, where creating one returned 1; with
        // none left to join, the calls at the end return 0.
        EXPECT_EQ(run(func_80031C90, {1u, kSound, 0x7FFF, 64}), 2);
        EXPECT_EQ(running(), 1);  // joining an emitter that has its sound plays nothing
        int32_t ended = -1;
        EXPECT_EQ(run_emitter(e, &ended), r.repeats);
        // The first play is made on creation, so without repeats the count runs from frame 0; with
        // the last repeat at frame 18 the emitter ends at 60.
        const int32_t last_start = r.repeats.empty() ? 0 : r.repeats.back().first;
        EXPECT_EQ(ended, last_start + 42);  // 41 updates of its script, then one more frame
        EXPECT_EQ(running(), 0);
    }
    EXPECT_EQ(run(func_80031C90, {1u, kSound, 0x7FFF, 64}), 0);  // no emitter to join
    EXPECT_EQ(run(func_80031C90, {0x101u, kSound, 0x7FFF, 64}), 0);
}

}  // namespace
