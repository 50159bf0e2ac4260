// State and buffer commands, and the command loop: fetches, segments, DMA rules, exits.
#include <gtest/gtest.h>

#include <random>

#include "audio_test_kit.h"
#include "n64os/os_task.h"
#include "rsp/audio_microcode.h"

namespace {

using namespace rsp::test;
using rsp::AudioPath;
constexpr int32_t kBreak = 1, kUnhandled = 3;

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + 7 * i);
    return v;
}

TEST(BufferCommands, ClearbuffRoundsUpToSixteenBytes) {
    struct Case {
        uint32_t count, cleared;
    };
    for (Case c : {Case{0, 0}, Case{1, 16}, Case{16, 16}, Case{17, 32}}) {
        TaskRunner r;
        ASSERT_EQ(r.run({cmd::clearbuff(0x40, c.count)}), kBreak);
        const auto bytes = r.dmem.read_bytes(0x5C0 + 0x40, 48);
        for (uint32_t i = 0; i < 48; ++i) EXPECT_EQ(bytes[i], i < c.cleared ? 0 : 0xA5) << c.count << " " << i;
    }
}

TEST(BufferCommands, DmemmoveIsSixteenBytePassesInAscendingOrder) {
    TaskRunner r;
    const auto src = pattern(64, 3);
    std::vector<AudioCommand> list = {cmd::setbuff(0, 0, 0, 64), cmd::loadbuff(0x2000)};
    r.ram.write_bytes(0x2000, src);
    list.push_back(cmd::dmemmove(0, 8, 32));
    ASSERT_EQ(r.run(list), kBreak);
    // Reference: each pass reads 16 bytes, then writes them.
    std::vector<uint8_t> want = src;
    want.resize(80, 0xA5);
    for (uint32_t pass = 0; pass < 2; ++pass) {
        std::vector<uint8_t> tmp(want.begin() + 16 * pass, want.begin() + 16 * pass + 16);
        std::copy(tmp.begin(), tmp.end(), want.begin() + 8 + 16 * pass);
    }
    EXPECT_EQ(r.dmem.read_bytes(0x5C0, 64), std::vector<uint8_t>(want.begin(), want.begin() + 64));
    // Differs from memmove: bytes 16..23 were overwritten before pass 2 read them.
    EXPECT_NE(r.dmem.read_bytes(0x5C0 + 8 + 16, 8), std::vector<uint8_t>(src.begin() + 16, src.begin() + 24));

    TaskRunner z;
    ASSERT_EQ(z.run({cmd::dmemmove(0, 0x100, 0)}), kBreak);
    EXPECT_EQ(z.dmem.read_bytes(0x6C0, 16), std::vector<uint8_t>(16, 0xA5));
}

TEST(BufferCommands, LoadAndSaveMoveExactCountsWithTheDmaRules) {
    TaskRunner r;
    const auto data = pattern(40, 11);
    r.ram.write_bytes(0x3000, data);
    // Unaligned RDRAM address: transferred from the 8-byte boundary below; odd count kept exact.
    ASSERT_EQ(r.run({cmd::setbuff(0, 0x10, 0x100, 13), cmd::loadbuff(0x3005)}), kBreak);
    EXPECT_EQ(r.dmem.read_bytes(0x5D0, 13), std::vector<uint8_t>(data.begin(), data.begin() + 13));
    EXPECT_EQ(r.dmem.read_bytes(0x5D0 + 13, 3), std::vector<uint8_t>(3, 0xA5));

    // Addresses above 16 MiB wrap into the first 16 MiB; DMEM wraps at 4 KiB.
    TaskRunner w;
    w.ram.write_bytes(0x3000, data);
    ASSERT_EQ(w.run({cmd::setbuff(0, 0xFF8 - 0x5C0, 0, 16), cmd::loadbuff(0x01003000)}), kBreak);
    EXPECT_EQ(w.dmem.read_bytes(0xFF8, 8), std::vector<uint8_t>(data.begin(), data.begin() + 8));
    EXPECT_EQ(w.dmem.read_bytes(0x000, 8), std::vector<uint8_t>(data.begin() + 8, data.begin() + 16));

    // Save: 7 bytes from the output buffer, to the aligned address below.
    TaskRunner s;
    s.ram.write_bytes(0x4000, std::vector<uint8_t>(16, 0xEE));
    ASSERT_EQ(s.run({cmd::setbuff(0, 0, 0x20, 7), cmd::clearbuff(0x20, 16), cmd::savebuff(0x4003)}), kBreak);
    auto saved = s.ram.read_bytes(0x4000, 16);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 7), std::vector<uint8_t>(7, 0));
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 7, saved.end()), std::vector<uint8_t>(9, 0xEE));

    // A save whose DMEM range runs past 0xFFF continues at DMEM 0x000.
    TaskRunner sw;
    sw.ram.write_bytes(0x3000, data);
    ASSERT_EQ(sw.run({cmd::setbuff(0, 0xFF8 - 0x5C0, 0xFF8 - 0x5C0, 16), cmd::loadbuff(0x3000), cmd::savebuff(0x4000)}),
              kBreak);
    EXPECT_EQ(sw.ram.read_bytes(0x4000, 16), std::vector<uint8_t>(data.begin(), data.begin() + 16));
    EXPECT_EQ(sw.dmem.read_bytes(0x000, 8), std::vector<uint8_t>(data.begin() + 8, data.begin() + 16));

    // Count 0 moves nothing either way; a LOADADPCM of length 0 moves nothing.
    TaskRunner n;
    n.ram.write_bytes(0x4000, std::vector<uint8_t>(16, 0xEE));
    ASSERT_EQ(n.run({cmd::setbuff(0, 0, 0x20, 0), cmd::loadbuff(0x3000), cmd::savebuff(0x4000), cmd::loadadpcm(0, 0x3000)}), kBreak);
    EXPECT_EQ(n.dmem.read_bytes(0x5C0, 16), std::vector<uint8_t>(16, 0xA5));
    EXPECT_EQ(n.dmem.read_bytes(0x4C0, 16), std::vector<uint8_t>(16, 0xA5));
    EXPECT_EQ(n.ram.read_bytes(0x4000, 16), std::vector<uint8_t>(16, 0xEE));
}

TEST(BufferCommands, SetbuffSetvolSetloopAndSegmentCells) {
    TaskRunner r;
    ASSERT_EQ(r.run({cmd::setbuff(0, 0xFA50, 0x0100, 0x0123), cmd::setbuff(8, 0x10, 0x20, 0x30)}), kBreak);
    auto m = r.dmem.view();
    EXPECT_EQ(m.u16(0x360), 0x0010);  // cut to 16 bits
    EXPECT_EQ(m.u16(0x362), 0x06C0);
    EXPECT_EQ(m.u16(0x364), 0x0123);  // count: no base
    EXPECT_EQ(m.u16(0x36A), 0x05D0);
    EXPECT_EQ(m.u16(0x36C), 0x05E0);
    EXPECT_EQ(m.u16(0x36E), 0x05F0);

    struct Case {
        uint32_t flags;
        std::vector<uint32_t> written;
    };
    for (const Case& c : {Case{8 + 4, {0x37C, 0x37E}}, Case{6, {0x366}}, Case{4, {0x368}}, Case{2, {0x370, 0x372, 0x374}},
                          Case{0, {0x376, 0x378, 0x37A}}}) {
        TaskRunner v;
        ASSERT_EQ(v.run({cmd::setvol(c.flags, 0x1111, 0x22223333)}), kBreak);
        for (uint32_t a = 0x366; a < 0x380; a += 2) {
            const bool hit = std::find(c.written.begin(), c.written.end(), a) != c.written.end();
            if (!hit) {
                EXPECT_EQ(v.dmem.view().u16(a), 0xA5A5) << c.flags << " " << std::hex << a;
            }
        }
        auto vm = v.dmem.view();
        if (c.flags & 8) {
            EXPECT_EQ(vm.u16(0x37C), 0x1111);
            EXPECT_EQ(vm.u16(0x37E), 0x3333);
        } else if (c.flags & 4) {
            EXPECT_EQ(vm.u16(c.written[0]), 0x1111);
        } else {
            EXPECT_EQ(vm.u16(c.written[0]), 0x1111);
            EXPECT_EQ(vm.u16(c.written[1]), 0x2222);
            EXPECT_EQ(vm.u16(c.written[2]), 0x3333);
        }
    }

    // SETLOOP resolves the segmented address; a left ramp SETVOL then overwrites its bytes.
    TaskRunner l;
    ASSERT_EQ(l.run({cmd::segment(5, 0x123456), cmd::setloop(0x05000010)}), kBreak);
    EXPECT_EQ(l.dmem.view().u32(0x334), 0x00123456u);
    EXPECT_EQ(l.dmem.view().u32(0x370), 0x00123466u);
    ASSERT_EQ(l.run({cmd::setloop(0x00000040), cmd::setvol(2, 0xAAAA, 0xBBBBCCCC)}), kBreak);
    EXPECT_EQ(l.dmem.view().u32(0x370), 0xAAAABBBBu);
}

// ---- command loop --------------------------------------------------------------------------

TEST(CommandLoop, FortyCommandsAreOneFetchAndLongerListsRefill) {
    for (uint32_t n : {40u, 41u, 100u}) {
        TaskRunner r;
        std::vector<AudioCommand> list;
        for (uint32_t k = 0; k < n; ++k) list.push_back(cmd::clearbuff(16 * k, 16));
        ASSERT_EQ(r.run(list), kBreak);
        // Every command ran.
        for (uint32_t k = 0; k < n; ++k) ASSERT_EQ(r.dmem.view().u32(0x5C0 + 16 * k), 0u) << n << " " << k;
        EXPECT_EQ(r.dmem.view().u32(0x5C0 + 16 * n), 0xA5A5A5A5u);
        // The last fetch starts at the first command not yet decoded and fills from 0x380.
        const uint32_t last_fetch_first = (n - 1) / 40 * 40;
        const auto bytes = encode_list({list[last_fetch_first]});
        EXPECT_EQ(r.dmem.read_bytes(0x380, 8), bytes) << n;
        if (n == 41) {
            // Only 8 bytes came with the second fetch: command 2 of the first one is still there.
            EXPECT_EQ(r.dmem.read_bytes(0x388, 8), encode_list({list[1]}));
        }
    }
}

TEST(CommandLoop, SegmentsAreClearedAtStartAndNumbersPastFifteenReadOn) {
    TaskRunner r;
    r.ram.write_bytes(0x5010, pattern(16, 1));
    ASSERT_EQ(r.run({cmd::segment(3, 0x5000), cmd::setbuff(0, 0, 0, 16), cmd::loadbuff(0x03000010)}), kBreak);
    EXPECT_EQ(r.dmem.read_bytes(0x5C0, 16), pattern(16, 1));
    for (uint32_t s = 0; s < 16; ++s)
        if (s != 3) {
            EXPECT_EQ(r.dmem.view().u32(0x320 + 4 * s), 0u) << s;
        }

    // Segment 16 is the word at 0x360: the input and output buffer cells (0x05C0, 0x0600).
    TaskRunner b;
    b.ram.write_bytes(0xC00620, pattern(16, 9));
    ASSERT_EQ(b.run({cmd::setbuff(0, 0x0000, 0x0040, 16), cmd::loadbuff(0x10000020)}), kBreak);
    EXPECT_EQ(b.dmem.read_bytes(0x5C0, 16), pattern(16, 9));
}

TEST(CommandLoop, ExitsAndMalformedLists) {
    // Opcode 0 does nothing; bit 7 of the opcode byte is ignored.
    TaskRunner r;
    AudioCommand high = cmd::clearbuff(0x10, 16);
    high.w0 |= 0x80000000u;
    ASSERT_EQ(r.run({cmd::op(0, 0x123456, 0xFFFFFFFF), high}), kBreak);
    EXPECT_EQ(r.dmem.view().u32(0x5D0), 0u);

    // An unknown opcode ends the task with the failure report; nothing after it runs.
    TaskRunner u;
    testing::internal::CaptureStdout();
    const int32_t rc = u.run({cmd::clearbuff(0, 16), cmd::op(0x10, 0x000001, 0xCAFEF00D), cmd::clearbuff(0x20, 16)});
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, kUnhandled);
    EXPECT_EQ(u.dmem.view().u32(0x5C0), 0u);
    EXPECT_EQ(u.dmem.view().u32(0x5E0), 0xA5A5A5A5u);
    // The entry printed is the data following the 16-entry dispatch table (the masks at 0x030).
    EXPECT_NE(report.find("Unhandled jump target 0xF000 in microcode aspMain, coming from [asp_main_impl.h:"), std::string::npos) << report;
    EXPECT_NE(report.find("Register dump: r0  = 00000000"), std::string::npos);
    EXPECT_NE(report.find("r23 = 00000F90"), std::string::npos);
    EXPECT_NE(report.find("r24 = 00000360 r25 = CAFEF00D r26 = 10000001 r27 = 00000008"), std::string::npos) << report;
    EXPECT_NE(report.find("               r8  = "), std::string::npos);

    // A trailing partial command is ignored; the whole commands before it run.
    TaskRunner p;
    auto bytes = encode_list({cmd::clearbuff(0, 16), cmd::clearbuff(0x10, 16)});
    p.ram.write_bytes(TaskRunner::kListAddress, bytes);
    p.dmem.install_task(TaskRunner::kListAddress, 12);
    EXPECT_EQ(rsp::run_audio_task(p.ram.data(), p.dmem.data()), kBreak);
    EXPECT_EQ(p.dmem.view().u32(0x5C0), 0u);
    EXPECT_EQ(p.dmem.view().u32(0x5D0), 0xA5A5A5A5u);

    // Non-positive sizes return at once, touching nothing.
    for (uint32_t size : {0u, 0x80000000u, 0xFFFFFFF8u}) {
        TaskRunner z;
        z.ram.write_bytes(TaskRunner::kListAddress, encode_list({cmd::clearbuff(0, 16)}));
        z.dmem.install_task(TaskRunner::kListAddress, size);
        EXPECT_EQ(rsp::run_audio_task(z.ram.data(), z.dmem.data()), kBreak);
        EXPECT_EQ(z.dmem.view().u32(0x5C0), 0xA5A5A5A5u);
        EXPECT_EQ(z.dmem.view().u32(0x320), 0xA5A5A5A5u);
    }

    // A huge size: the first fetch takes 0x140 bytes (no overflow in the bytes-left arithmetic).
    TaskRunner h;
    h.ram.write_bytes(TaskRunner::kListAddress, encode_list({cmd::clearbuff(0, 16), cmd::op(0x7F, 0, 0)}));
    h.dmem.install_task(TaskRunner::kListAddress, 0x7FFFFFFF);
    testing::internal::CaptureStdout();
    EXPECT_EQ(rsp::run_audio_task(h.ram.data(), h.dmem.data()), kUnhandled);
    const std::string huge = testing::internal::GetCapturedStdout();
    EXPECT_NE(huge.find("r27 = 7FFFFFEF"), std::string::npos) << huge;
}

TEST(CommandLoop, MicrocodeLookupAndTheGlobalDmem) {
    OSTask task{};
    task.type = 1;
    EXPECT_EQ(tezo::get_rsp_microcode(&task), &tezo::gfx_task_nop);
    EXPECT_EQ(tezo::gfx_task_nop(nullptr, 0), kBreak);
    task.type = 2;
    EXPECT_EQ(tezo::get_rsp_microcode(&task), &aspMain);
    task.type = 3;
    testing::internal::CaptureStderr();
    EXPECT_EQ(tezo::get_rsp_microcode(&task), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[TEZO/RSP] Unknown task type 3 \u2014 no ucode available\n");

    // aspMain runs on the runtime's DMEM.
    TaskRunner r;
    r.ram.write_bytes(TaskRunner::kListAddress, encode_list({cmd::setbuff(0, 0x40, 0x80, 0x10)}));
    r.dmem.install_task(TaskRunner::kListAddress, 8);
    std::copy(r.dmem.data(), r.dmem.data() + 0x1000, dmem);
    EXPECT_EQ(aspMain(r.ram.data(), 0x80001000), kBreak);
    EXPECT_EQ(rsp::Dmem(dmem).u16(0x360), 0x600);
}

}  // namespace
