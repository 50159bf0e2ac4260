/*
 * Builds command lists with the guest data they load, in the layout the target splits apart:
 * address, length, blob, commands. The lists go from a plain load, mix and save through decoding
 * and resampling to envelopes and filtering, and end with an opcode outside the known set.
 */
#include "audio_test_kit.h"
#include "fuzz_support.h"

using namespace rsp::test;

namespace {

// The address must fit 24 bits and the blob 16 bits of length. 0x200000 with 0x240 bytes gives the
// head 20 00 00 02 40.
tezo::fuzz::Bytes seed(uint32_t blob_address, const tezo::fuzz::Bytes& blob, const std::vector<AudioCommand>& list) {
    tezo::fuzz::Bytes out{uint8_t(blob_address >> 16), uint8_t(blob_address >> 8), uint8_t(blob_address),
                          uint8_t(blob.size() >> 8), uint8_t(blob.size())};
    out.insert(out.end(), blob.begin(), blob.end());
    const auto encoded = encode_list(list);
    out.insert(out.end(), encoded.begin(), encoded.end());
    return out;
}

} // namespace

void tezo::fuzz::write_seeds(Seeds& seeds) {
    // kState lies outside every blob, so the state there starts as the zeros the target clears
    // memory to.
    constexpr uint32_t kData = 0x200000, kState = 0x300000;
    Bytes samples(0x240);
    // i * 37 alone would repeat every 256 bytes; the i >> 3 term shifts each repeat by 32.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 37 + (i >> 3));
    seeds.add("load_mix_save", seed(kData, samples,
        {cmd::setbuff(0, 0, 0x200, 0x200), cmd::loadbuff(kData), cmd::clearbuff(0x400, 0x200),
         cmd::mixer(0x4000, 0x200, 0x400), cmd::setbuff(0, 0, 0x400, 0x200), cmd::savebuff(kData + 0x1000)}));
    Bytes adpcm = samples;
    const auto book = sine_codebook(0.2);
    // The codebook follows the 0x240 sample bytes, high byte first, which is why the list below
    // loads it from kData + 0x240.
    for (int16_t c : book) adpcm.push_back(uint8_t(uint16_t(c) >> 8)), adpcm.push_back(uint8_t(c));
    seeds.add("adpcm_resample", seed(kData, adpcm,
        {cmd::loadadpcm(uint32_t(book.size() * 2), kData + 0x240), cmd::setbuff(0, 0, 0x100, 0x90),
         cmd::loadbuff(kData), cmd::setbuff(0, 0x100, 0x300, 0x100), cmd::adpcm(1, kState),
         cmd::setbuff(0, 0x300, 0x500, 0x160), cmd::resample(1, 0x6000, kState + 0x100),
         cmd::setbuff(0, 0, 0x500, 0x160), cmd::savebuff(kData + 0x2000)}));
    seeds.add("envelope_interleave_filter", seed(kData, samples,
        {cmd::setbuff(0, 0, 0x100, 0x170), cmd::loadbuff(kData), cmd::setvol(4, 0x7000, 0x00010000),
         cmd::setvol(2, 0x6000, 0x00020000), cmd::setvol(8, 0x5000, 0x7000),
         cmd::setbuff(8, 0x200, 0x400, 0x600), cmd::setbuff(0, 0x100, 0x200, 0x170), cmd::envmixer(1, kState),
         cmd::interleave(0x200, 0x400), cmd::polef(1, 0x2000, kState + 0x200),
         cmd::dmemmove(0x200, 0x800, 0x100), cmd::setloop(kData), cmd::segment(1, kData)}));
    // A valid command follows the unknown one, so the builds must also agree on what becomes of
    // the rest of the list.
    seeds.add("unknown_opcode", seed(0, {}, {cmd::op(0x1F, 0, 0), cmd::clearbuff(0, 0x10)}));
}
