// Fibers: switches in both directions keep each context's registers, locals and floating-point
// control state; exceptions are thrown and caught on a fiber's own stack; an ended fiber's stack
// can be freed at once; an overflow meets the guard page.
#include <gtest/gtest.h>

#include <cfenv>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fiber.h"

namespace n64os::detail {
namespace {

// What the fibers of one test share (entries take one pointer).
struct Ring {
    Fiber* host = nullptr;
    std::vector<std::unique_ptr<Fiber>> fibers;
    std::vector<std::string> log;
    int rounds = 0;
    int next = 0;  // index of the fiber each one switches to
};

struct Member {
    Ring* ring;
    int index;
};

// Each fiber logs, then passes on to the next one; the last one of a round goes back to the
// host. Locals that live across the switches must come back unchanged.
void ring_member(void* argument) {
    auto* m = static_cast<Member*>(argument);
    Ring& ring = *m->ring;
    const int index = m->index;
    volatile double kept = 1.5 * index;
    std::string own = "f" + std::to_string(index);
    for (int round = 0; round < ring.rounds; ++round) {
        ring.log.push_back(own + "." + std::to_string(round) + (kept == 1.5 * index ? "" : " (lost)"));
        Fiber& self = *ring.fibers[static_cast<size_t>(index)];
        const bool last = index + 1 == static_cast<int>(ring.fibers.size());
        Fiber::switch_to(self, last ? *ring.host : *ring.fibers[static_cast<size_t>(index + 1)]);
    }
    ring.log.push_back(own + " ends");
    const bool last = index + 1 == static_cast<int>(ring.fibers.size());
    Fiber::finish(*ring.fibers[static_cast<size_t>(index)],
                  last ? *ring.host : *ring.fibers[static_cast<size_t>(index + 1)]);
}

TEST(FiberTest, SwitchesRunEachContextWhereItLeftOff) {
    struct Case {
        int fibers;
        int rounds;
    };
    for (const Case c : {Case{1, 1}, Case{1, 3}, Case{3, 2}, Case{8, 5}}) {
        SCOPED_TRACE(std::to_string(c.fibers) + " fibers, " + std::to_string(c.rounds) + " rounds");
        Fiber host;
        Ring ring;
        ring.host = &host;
        ring.rounds = c.rounds;
        std::vector<Member> members;
        members.reserve(static_cast<size_t>(c.fibers));
        for (int i = 0; i < c.fibers; ++i) members.push_back({&ring, i});
        for (int i = 0; i < c.fibers; ++i)
            ring.fibers.push_back(std::make_unique<Fiber>(ring_member, &members[static_cast<size_t>(i)], 256 << 10));
        std::vector<std::string> expected;
        for (int round = 0; round <= c.rounds; ++round) {
            for (int i = 0; i < c.fibers; ++i)
                expected.push_back("f" + std::to_string(i) + (round < c.rounds ? "." + std::to_string(round) : " ends"));
            Fiber::switch_to(host, *ring.fibers[0]);
            expected.push_back("host " + std::to_string(round));
            ring.log.push_back("host " + std::to_string(round));
        }
        EXPECT_EQ(ring.log, expected);
        // Every fiber has ended: their stacks go at once.
        ring.fibers.clear();
    }
}

struct Thrower {
    Fiber* host = nullptr;
    Fiber* self = nullptr;
    std::vector<std::string> log;
};

void throw_and_catch(void* argument) {
    auto* t = static_cast<Thrower*>(argument);
    for (int i = 0; i < 3; ++i) {
        try {
            // Thrown in a frame below a switch: the catch is found on this stack.
            auto nested = [&] {
                Fiber::switch_to(*t->self, *t->host);
                throw std::runtime_error("thrown " + std::to_string(i));
            };
            nested();
        } catch (const std::runtime_error& e) {
            t->log.push_back(std::string("caught ") + e.what());
        }
    }
    Fiber::finish(*t->self, *t->host);
}

TEST(FiberTest, ExceptionsAreCaughtOnTheFibersOwnStack) {
    Fiber host;
    Thrower t;
    t.host = &host;
    Fiber fiber(throw_and_catch, &t, 256 << 10);
    t.self = &fiber;
    for (int i = 0; i < 4; ++i) {
        Fiber::switch_to(host, fiber);
        // The host's own handling is untouched by the fiber's.
        try {
            throw std::logic_error("host");
        } catch (const std::logic_error&) {
            t.log.push_back("host " + std::to_string(i));
        }
    }
    EXPECT_EQ(t.log, (std::vector<std::string>{"host 0", "caught thrown 0", "host 1", "caught thrown 1", "host 2",
                                               "caught thrown 2", "host 3"}));
}

struct Rounding {
    Fiber* host = nullptr;
    Fiber* self = nullptr;
    int seen_after_switch = -1;
};

void round_upward(void* argument) {
    auto* r = static_cast<Rounding*>(argument);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST) << "a new fiber starts with the default mode";
    std::fesetround(FE_UPWARD);
    Fiber::switch_to(*r->self, *r->host);
    r->seen_after_switch = std::fegetround();
    Fiber::finish(*r->self, *r->host);
}

TEST(FiberTest, EachContextKeepsItsFloatingPointRoundingMode) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    Fiber host;
    Rounding r;
    r.host = &host;
    Fiber fiber(round_upward, &r, 256 << 10);
    r.self = &fiber;
    Fiber::switch_to(host, fiber);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST) << "the fiber's mode leaked into the host";
    std::fesetround(FE_TOWARDZERO);
    Fiber::switch_to(host, fiber);
    EXPECT_EQ(r.seen_after_switch, FE_UPWARD) << "the host's mode leaked into the fiber";
    EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
    std::fesetround(FE_TONEAREST);
}

__attribute__((noinline)) int recurse(volatile char* previous, int depth) {
    volatile char frame[1024];
    // Far past any stack a test maps: the guard page is met long before.
    if (depth > 1'000'000) return 0;
    frame[0] = static_cast<char>(depth);
    frame[1023] = previous != nullptr ? previous[0] : 0;
    return recurse(frame, depth + 1) + frame[1023];
}

void overflow(void*) { recurse(nullptr, 0); }

TEST(FiberDeathTest, AnOverflowFaultsOnTheGuardPage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Fiber host;
            Fiber fiber(overflow, nullptr, 64 << 10);
            Fiber::switch_to(host, fiber);
        },
        "");
}

}  // namespace
}  // namespace n64os::detail
