// A single-threaded stand-in for the runtime's console-library replacements, for testing
// game code on guest memory alone. Message queues live in guest memory in the console's
// layout; a blocking receive on an empty queue (after the test's `on_block` hook had its
// chance) throws WouldBlock, which ends a thread loop under test at the point it would wait.
#ifndef GAME_TESTING_FAKE_OS_H
#define GAME_TESTING_FAKE_OS_H

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/kit/guest.h"

namespace game::testing {

struct WouldBlock : std::runtime_error {
    explicit WouldBlock(uint32_t queue) : std::runtime_error("game thread would block"), queue(queue) {}
    uint32_t queue;
};

struct ThreadParked : std::runtime_error {
    ThreadParked() : std::runtime_error("game thread parked") {}
};

// OSMesgQueue in the console's layout.
struct OSMesgQueue {
    static constexpr uint32_t kSize = 24;
    static constexpr Field<uint32_t> mtqueue{0x00};
    static constexpr Field<uint32_t> fullqueue{0x04};
    static constexpr Field<int32_t> valid_count{0x08};
    static constexpr Field<int32_t> first{0x0C};
    static constexpr Field<int32_t> msg_count{0x10};
    static constexpr Field<uint32_t> msg{0x14};
};

struct FakeThread {
    uint32_t record = 0;
    int32_t id = 0;
    uint32_t entry = 0;
    uint32_t arg = 0;
    uint32_t stack_top = 0;
    int32_t priority = 0;
    bool started = false;
    bool stopped = false;
    bool destroyed = false;
};

struct FakePad {
    uint16_t buttons = 0;
    int8_t stick_x = 0;
    int8_t stick_y = 0;
    uint8_t error = 0;
};

struct FakeNote {
    bool used = false;
    uint16_t company = 0;
    uint32_t game = 0;
    std::array<uint8_t, 16> name{};
    std::array<uint8_t, 4> ext{};
    std::vector<uint8_t> data;
};

class FakeOs {
public:
    FakeOs();
    ~FakeOs();
    FakeOs(const FakeOs&) = delete;
    FakeOs& operator=(const FakeOs&) = delete;

    static FakeOs& current();

    uint8_t* rdram = nullptr;
    std::vector<uint8_t> rom;  // cartridge image, big-endian

    // Threads: the record address is the key; `running` is what "0 = self" means.
    std::map<uint32_t, FakeThread> threads;
    uint32_t running = 0;
    int32_t running_priority = 10;

    // Events: event number -> (queue, message).
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> events;
    uint32_t vi_queue = 0, vi_message = 0, vi_retrace_count = 0;

    // Video.
    uint32_t vi_current_fb = 0, vi_next_fb = 0;
    bool vi_black = false;
    uint32_t vi_mode = 0;
    uint32_t vi_features = 0;
    std::vector<uint32_t> swaps;
    std::vector<std::string> vi_calls;  // "black 0", "swap 0x..." in call order

    // RSP/RDP.
    std::vector<uint32_t> started_tasks;
    int yield_requests = 0;
    bool tasks_yield = false;  // what osSpTaskYielded answers (the runtime: never)
    int dp_buffers = 0;
    int writebacks = 0;

    // Audio interface: the rate asked for, every buffer handed over, and the bytes it reports
    // still queued.
    uint32_t ai_frequency = 0;
    struct AiBuffer {
        uint32_t addr, bytes;
    };
    std::vector<AiBuffer> ai_buffers;
    uint32_t ai_length = 0;

    uint64_t time = 0;
    uint32_t count = 0;

    // Controllers and the pak of controller 1.
    std::array<FakePad, 4> pads{};
    bool pak_inserted = true;
    std::array<FakeNote, 16> notes{};
    uint32_t pak_free_pages = 115;
    int cont_reads_started = 0;
    int pfs_init_calls = 0;

    // Called before a blocking receive on an empty queue gives up; may post messages.
    std::function<void(uint32_t queue)> on_block;
    // The same for one queue, asked before on_block: a thread the fake does not run (the
    // worker the frame hand-off waits for) answers through it.
    std::map<uint32_t, std::function<void()>> queue_hooks;
    // Every PI read, for tests that check what was transferred.
    struct PiRead {
        uint32_t rom, dst, size;
    };
    std::vector<PiRead> pi_reads;

    // Queue helpers usable by tests directly (the same code the replacements use).
    int32_t send(uint32_t queue, uint32_t msg, bool block);
    int32_t recv(uint32_t queue, uint32_t out_addr, bool block);
    int32_t pending(uint32_t queue) const;
    // Posts the message registered for an event (SP 4, SI 5, DP 9, pre-NMI 14) or the VI event.
    void raise_event(uint32_t event);
    void raise_retrace();

    int pak_used_notes() const;

private:
    static FakeOs* current_;
};

}  // namespace game::testing

#endif
