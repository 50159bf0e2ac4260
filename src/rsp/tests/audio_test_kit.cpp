/*
 * Builds inputs for audio microcode tests, runs them, and computes the expected results and signal
 * measurements to judge the output. A command list is encoded to big-endian bytes, placed in guest
 * RAM and described by task fields in DMEM, and then run_audio_task executes it on the chosen
 * path. The ADPCM part is a plain scalar decoder, and the encoder searches through that same
 * per-sample arithmetic, so its decoded samples are what the reference yields from its bytes. The
 * measuring functions work on finished sample vectors and share no state with the runner.
 */
#include "audio_test_kit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>

#include "recomp/guest_memory.h"

namespace rsp::test {

namespace {

// Stores the low 16 bits of v high byte first. Taking int32_t lets callers pass both negative
// samples and unsigned patterns such as 0xF000.
void put16(std::vector<uint8_t>& b, uint32_t a, int32_t v) {
    b[a] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
    b[a + 1] = static_cast<uint8_t>(v);
}

std::vector<uint8_t> make_image() {
    // Bytes that no table below covers stay 0xA5 rather than zero, so a read outside the tables
    // yields a conspicuous value.
    std::vector<uint8_t> b(kImageSize, 0xA5);
    const int16_t k00[8] = {0, 0, 0, 0, kImageK, kImageW, kImageK6, 0};
    for (unsigned i = 0; i < 8; ++i) put16(b, 2 * i, k00[i]);
    // One halfword per opcode, 0x40 apart: opcode 3 gets 0x10C0.
    for (unsigned op = 0; op < 16; ++op) put16(b, 0x10 + 2 * op, 0x1000 + 0x40 * op);
    const uint16_t masks[4] = {0xF000, 0x0F00, 0x00F0, 0x000F};
    const uint16_t factors[4] = {1, 16, 256, 4096};
    for (unsigned i = 0; i < 4; ++i) {
        put16(b, 0x30 + 2 * i, masks[i]);
        put16(b, 0x38 + 2 * i, factors[i]);
    }
    for (unsigned k = 0; k < 8; ++k) {
        put16(b, 0x40 + 2 * k, static_cast<int32_t>(2 * k + 2));
        put16(b, 0x50 + 2 * k, 1);
        put16(b, 0x60 + 2 * k, k == 2 ? 2 : k == 4 ? 8 : 0);
        // Four vectors of eight lanes; vector v has ones in lanes v and v + 4 and zeros elsewhere.
        for (unsigned v = 0; v < 4; ++v) put16(b, 0x70 + 0x10 * v + 2 * k, (k % 4) == v ? 1 : 0);
        put16(b, 0xB0 + 2 * k, static_cast<int32_t>(0x2000 * k));
    }
    // 64 rows of four 16-bit weights take 512 bytes, filling 0xC0 to 0x2BF, so kImageSize must be
    // at least 0x2C0.
    for (unsigned r = 0; r < 64; ++r) {
        int16_t row[4];
        resample_row(r, row);
        for (unsigned c = 0; c < 4; ++c) put16(b, 0xC0 + 8 * r + 2 * c, row[c]);
    }
    return b;
}

}  // namespace

// Cubic interpolation weights for four neighbouring samples at fraction r/64 between the middle
// two; they sum to 1 before rounding. Halfway, at r = 32, they are -2048, 18432, 18432, -2048. At
// r = 0 the second weight is 32768, one more than int16_t can hold, which is why the result goes
// through sat16.
void resample_row(unsigned r, int16_t out[4]) {
    const double f = r / 64.0;
    const double w[4] = {(-f * f * f + 2 * f * f - f) / 2, (3 * f * f * f - 5 * f * f + 2) / 2,
                         (-3 * f * f * f + 4 * f * f + f) / 2, (f * f * f - f * f) / 2};
    for (unsigned c = 0; c < 4; ++c) out[c] = sat16(std::lround(w[c] * 32768.0));
}

// Built on the first call and then shared; the reference stays valid until program exit.
const std::vector<uint8_t>& synthetic_image() {
    static const std::vector<uint8_t> image = make_image();
    return image;
}

GuestRam::GuestRam() : mem_(17u << 20, 0) {}

// Callers of GuestRam pass plain offsets into the buffer; base_address is added here because the
// guest helpers take guest addresses.
void GuestRam::write_bytes(uint32_t phys, const std::vector<uint8_t>& bytes) {
    recomp::guest::copy_to_guest(mem_.data(), recomp::guest::base_address + phys, bytes.data(), bytes.size());
}
std::vector<uint8_t> GuestRam::read_bytes(uint32_t phys, uint32_t n) const {
    std::vector<uint8_t> out(n);
    recomp::guest::copy_from_guest(mem_.data(), out.data(), recomp::guest::base_address + phys, n);
    return out;
}
void GuestRam::write_s16(uint32_t phys, const std::vector<int16_t>& v) {
    for (size_t i = 0; i < v.size(); ++i)
        recomp::guest::store_u16(mem_.data(), recomp::guest::base_address + phys + 2 * static_cast<uint32_t>(i),
                                 static_cast<uint16_t>(v[i]));
}
std::vector<int16_t> GuestRam::read_s16(uint32_t phys, uint32_t count) const {
    std::vector<int16_t> out(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(recomp::guest::load_u16(mem_.data(), recomp::guest::base_address + phys + 2 * i));
    return out;
}

void DmemBlock::write_bytes(uint32_t a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < b.size(); ++i) view().set_u8(a + static_cast<uint32_t>(i), b[i]);
}
std::vector<uint8_t> DmemBlock::read_bytes(uint32_t a, uint32_t n) {
    std::vector<uint8_t> out(n);
    for (uint32_t i = 0; i < n; ++i) out[i] = view().u8(a + i);
    return out;
}
void DmemBlock::write_s16(uint32_t a, const std::vector<int16_t>& v) {
    for (size_t i = 0; i < v.size(); ++i) view().set_u16(a + 2 * static_cast<uint32_t>(i), static_cast<uint16_t>(v[i]));
}
std::vector<int16_t> DmemBlock::read_s16(uint32_t a, uint32_t count) {
    std::vector<int16_t> out(count);
    for (uint32_t i = 0; i < count; ++i) out[i] = view().s16(a + 2 * i);
    return out;
}
// Lays down the image and then the task fields at 0xFC0 to 0xFFF. The clearing loop must come
// before the field writes, or it would erase them. DMEM between the end of the image and 0xFC0 is
// not touched, so it keeps what an earlier run left.
void DmemBlock::install_task(uint32_t data_ptr, uint32_t data_size, const std::vector<uint8_t>& image) {
    write_bytes(0, std::vector<uint8_t>(image.begin(), image.begin() + std::min<size_t>(image.size(), kImageSize)));
    for (uint32_t a = 0xFC0; a < 0x1000; a += 4) view().set_u32(a, 0);
    view().set_u32(0xFC0, 2);  // type: audio
    view().set_u32(0xFF0, data_ptr);
    view().set_u32(0xFF4, data_size);
}

// Eight bytes per command, w0 before w1, most significant byte first whatever the host order: a
// word 0x01020304 becomes 01 02 03 04.
std::vector<uint8_t> encode_list(const std::vector<AudioCommand>& list) {
    std::vector<uint8_t> out;
    for (const AudioCommand& c : list)
        for (uint32_t w : {c.w0, c.w1})
            for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
    return out;
}

int32_t TaskRunner::run(const std::vector<AudioCommand>& list, AudioPath path, uint32_t list_address) {
    const std::vector<uint8_t> bytes = encode_list(list);
    ram.write_bytes(list_address, bytes);
    dmem.install_task(list_address, static_cast<uint32_t>(bytes.size()), image);
    return run_audio_task(ram.data(), dmem.data(), path);
}

// Continues from the DMEM a previous run left, replacing only the list pointer and size. The image
// and the task type are not written, so they must already be in place, normally from an earlier
// run().
int32_t TaskRunner::run_keep_dmem(const std::vector<AudioCommand>& list, AudioPath path, uint32_t list_address) {
    const std::vector<uint8_t> bytes = encode_list(list);
    ram.write_bytes(list_address, bytes);
    dmem.view().set_u32(0xFF0, list_address);
    dmem.view().set_u32(0xFF4, static_cast<uint32_t>(bytes.size()));
    return run_audio_task(ram.data(), dmem.data(), path);
}

// ---- ADPCM reference --------------------------------------------------------------------------

namespace {

// Prediction inputs for one frame: a weights the older history sample h6 and b the newer h7. The
// pointers refer into the caller's codebook, which must outlive the struct.
struct FrameCtx {
    const int16_t* a;
    const int16_t* b;
    int16_t h6, h7;
};

// Returns the i-th signed 4-bit code of a frame, scaled by two to the power of the header's high
// nibble. Scales above 12 give the same result as 12.
int32_t code_value(uint8_t header, const uint8_t* data, unsigned i) {
    static const uint16_t masks[4] = {0xF000, 0x0F00, 0x00F0, 0x000F};
    static const uint16_t factors[4] = {1, 16, 256, 4096};
    const unsigned word = i / 4, j = i % 4;
    const uint16_t d = static_cast<uint16_t>((data[2 * word] << 8) | data[2 * word + 1]);
    // The mask isolates one nibble and the factor moves it to the top of the halfword, so the cast
    // to int16_t supplies the sign: nibble 15 becomes 0xF000, which is -4096.
    const int32_t e = static_cast<int16_t>(static_cast<uint16_t>(uint32_t{static_cast<uint16_t>(d & masks[j])} * factors[j]));
    const int r = 12 - (header >> 4);
    // Multiplying by 2^(16 - r) and dropping 16 bits is an arithmetic shift right by r. For code
    // -1 at scale 4, r is 8 and -4096 * 256 >> 16 gives -16.
    if (r > 0) return (e * static_cast<int32_t>(0x8000u >> (r - 1))) >> 16;
    return e;
}

// The sum wraps to 32 bits before scaling, so an oversized sum changes sign here instead of
// saturating; only the scaled result goes through sat16.
int16_t rescale(int64_t sum) {
    const int32_t s = static_cast<int32_t>(static_cast<uint32_t>(sum));  // modulo 2^32
    return sat16((int64_t{s} * kImageK) >> 16);
}

// Sample i (0..15) of a frame given the scaled codes x[0..15] and the first half's outputs.
int16_t frame_sample(const FrameCtx& f, const int32_t* x, const int16_t* y, unsigned i) {
    // The two halves of a frame are predicted separately. Each sample adds the earlier codes of
    // its own half, weighted by b: for i = 2 that is b[1] * x[0] + b[0] * x[1], plus kImageW *
    // x[2]. From i = 8 on, y[6] and y[7] take the place of the history, so samples must be
    // computed in ascending order.
    int64_t s = 0;
    if (i < 8) {
        s = int64_t{f.a[i]} * f.h6 + int64_t{f.b[i]} * f.h7;
        for (unsigned k = 1; k <= i; ++k) s += int64_t{f.b[i - k]} * x[k - 1];
        s += int64_t{kImageW} * x[i];
    } else {
        const unsigned l = i - 8;
        s = int64_t{f.a[l]} * y[6] + int64_t{f.b[l]} * y[7];
        for (unsigned k = 1; k <= l; ++k) s += int64_t{f.b[l - k]} * x[7 + k];
        s += int64_t{kImageW} * x[i];
    }
    return rescale(s);
}

}  // namespace

// The result begins with the 16 history samples, followed by 16 per frame, so zero frames returns
// just the history. A frame is 9 bytes: a header with scale and predictor nibbles, then 16 codes.
// The codebook needs 16 entries for every predictor a header selects.
std::vector<int16_t> adpcm_reference(const AdpcmRefInput& in) {
    std::vector<int16_t> out(in.history, in.history + 16);
    int16_t h6 = in.history[14], h7 = in.history[15];
    for (int n = 0; n < in.frames_to_decode; ++n) {
        const uint8_t* fr = &in.frames[9 * n];
        const unsigned p = fr[0] & 15;
        FrameCtx f{&in.codebook[16 * p], &in.codebook[16 * p + 8], h6, h7};
        int32_t x[16];
        for (unsigned i = 0; i < 16; ++i) x[i] = code_value(fr[0], fr + 1, i);
        int16_t y[16];
        for (unsigned i = 0; i < 16; ++i) y[i] = frame_sample(f, x, y, i);
        out.insert(out.end(), y, y + 16);
        h6 = y[14];
        h7 = y[15];
    }
    return out;
}

// Makes two predictors: number 0 is all zeros, so it uses no history, and number 1 continues a
// sine of w radians per sample.
std::vector<int16_t> sine_codebook(double w) {
    std::vector<int16_t> book(32, 0);
    // Predictor 1: y[n] = a1 y[n-1] + a2 y[n-2]; h is its impulse response.
    const double a1 = 2 * std::cos(w), a2 = -1.0;
    double h[10] = {1.0, a1};
    for (int i = 2; i < 10; ++i) h[i] = a1 * h[i - 1] + a2 * h[i - 2];
    for (int i = 0; i < 8; ++i) {
        // The weight of y[n-2] is a2 times the impulse response and that of y[n-1] is the response
        // one step later, both in units of 1/2048. At i = 0 they are -2048 and 2048 * a1, which is
        // the recurrence itself.
        book[16 + i] = sat16(std::lround(2048.0 * a2 * h[i]));
        book[24 + i] = sat16(std::lround(2048.0 * h[i + 1]));
    }
    return book;
}

// Tries every predictor and scale for each frame, picks codes greedily sample by sample, and keeps
// the combination with the least squared error. Trailing samples short of a full 16 are dropped.
// Prediction starts from zero history, so a decoder must also start from zeros to reproduce
// enc.decoded. The predictor number has to fit the header's low nibble, which allows at most 16
// predictors.
AdpcmEncoded adpcm_encode(const std::vector<int16_t>& pcm, const std::vector<int16_t>& codebook) {
    AdpcmEncoded enc;
    const unsigned predictors = static_cast<unsigned>(codebook.size() / 16);
    int16_t h6 = 0, h7 = 0;
    for (size_t base = 0; base + 16 <= pcm.size(); base += 16) {
        double best_err = -1;
        uint8_t best_bytes[9] = {};
        int16_t best_y[16] = {};
        for (unsigned p = 0; p < predictors; ++p) {
            for (unsigned s = 0; s <= 12; ++s) {
                FrameCtx f{&codebook[16 * p], &codebook[16 * p + 8], h6, h7};
                int32_t x[16] = {};
                int16_t y[16] = {};
                int codes[16] = {};
                double err = 0;
                for (unsigned i = 0; i < 16; ++i) {
                    x[i] = 0;
                    // With the current code at zero this is the pure prediction; what remains to
                    // the wanted sample, divided by the scale step, is the first estimate of the
                    // code.
                    const int16_t base_y = frame_sample(f, x, y, i);
                    const double want = (pcm[base + i] - base_y) / std::ldexp(1.0, static_cast<int>(s));
                    int guess = static_cast<int>(std::lround(want));
                    int best_c = 0;
                    double best_e = -1;
                    // The neighbours of the estimate are tried too, since rounding and saturation
                    // in the decoder can make one of them closer. Clamping keeps candidates in the
                    // signed 4-bit range, so an estimate of 20 tries 7 three times.
                    for (int c = guess - 1; c <= guess + 1; ++c) {
                        const int cc = c < -8 ? -8 : c > 7 ? 7 : c;
                        x[i] = cc * (1 << s);
                        const double e = std::fabs(double(frame_sample(f, x, y, i)) - pcm[base + i]);
                        if (best_e < 0 || e < best_e) {
                            best_e = e;
                            best_c = cc;
                        }
                    }
                    codes[i] = best_c;
                    // The loop leaves x[i] at the last candidate, so the winner must be put back
                    // before y[i] is computed and later samples build on it.
                    x[i] = best_c * (1 << s);
                    y[i] = frame_sample(f, x, y, i);
                    err += best_e * best_e;
                }
                if (best_err < 0 || err < best_err) {
                    best_err = err;
                    best_bytes[0] = static_cast<uint8_t>((s << 4) | p);
                    for (unsigned i = 0; i < 16; i += 2)
                        best_bytes[1 + i / 2] = static_cast<uint8_t>(((codes[i] & 15) << 4) | (codes[i + 1] & 15));
                    std::memcpy(best_y, y, sizeof(y));
                }
            }
        }
        enc.bytes.insert(enc.bytes.end(), best_bytes, best_bytes + 9);
        enc.decoded.insert(enc.decoded.end(), best_y, best_y + 16);
        // History comes from the decoded samples rather than the input, so quantisation error is
        // seen by the next frame's search just as a decoder would see it.
        h6 = best_y[14];
        h7 = best_y[15];
    }
    return enc;
}

// Writes a 16-bit stereo PCM file, so the samples must alternate left and right.
bool write_wav(const std::string& path, const std::vector<int16_t>& interleaved, uint32_t rate) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t data_bytes = static_cast<uint32_t>(interleaved.size() * 2);
    // Fields are emitted byte by byte, low byte first, as WAV requires on any host.
    auto u32 = [&](uint32_t v) { uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; std::fwrite(b, 1, 4, f); };
    auto u16 = [&](uint16_t v) { uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)}; std::fwrite(b, 1, 2, f); };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus the
    // samples.
    u32(36 + data_bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data_bytes);
    for (int16_t s : interleaved) u16(static_cast<uint16_t>(s));
    const bool ok = std::fflush(f) == 0;
    // fclose is evaluated first, so the file is closed even when the flush failed.
    return std::fclose(f) == 0 && ok;
}

// ---- measures of rendered audio ---------------------------------------------------------------

namespace {

// In-place forward radix-2 transform without scaling; the size must be a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        // j counts in bit-reversed order alongside i; for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
        // Swapping only when i < j exchanges each pair once.
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> wl = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= wl) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}



}  // namespace

// Uses only the first 16384 samples, and x must hold at least that many.
Spectrum analyse(const std::vector<int16_t>& x, double rate) {
    const size_t n = 16384;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) a[i] = x[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n)));
    fft(a);
    std::vector<double> p(n / 2);
    for (size_t i = 0; i < n / 2; ++i) p[i] = std::norm(a[i]);
    // Bins 0 and 1 are skipped because the Hann window spreads any constant offset into both.
    const size_t k = static_cast<size_t>(std::max_element(p.begin() + 2, p.end()) - p.begin());
    // Parabolic interpolation on log magnitudes.
    const double l = std::log(p[k - 1]), c = std::log(p[k]), rr = std::log(p[k + 1]);
    // Offset of the true peak from bin k, in bins. Log powers 1, 3, 2 give 0.5 * -1 / -3, about
    // 0.17, towards the stronger right-hand neighbour.
    const double delta = 0.5 * (l - rr) / (l - 2 * c + rr);
    Spectrum s{};
    s.peak_hz = (double(k) + delta) * rate / double(n);
    double tone = 0, above = 0, below = 0;
    std::vector<double> bands(8, 0);
    for (size_t i = 1; i < n / 2; ++i) {
        const double hz = double(i) * rate / double(n);
        // Energy within 3% of the peak counts as tone. Bins between 3% and 20% away enter neither
        // above nor below, but do enter the octave bands.
        if (std::fabs(hz - s.peak_hz) <= 0.03 * s.peak_hz) tone += p[i];
        else if (hz > 1.2 * s.peak_hz) above += p[i];
        else if (hz < 0.8 * s.peak_hz) below += p[i];
        if (std::fabs(hz - s.peak_hz) > 0.03 * s.peak_hz) {
            // Octave bands start at 62.5 Hz, so 1000 Hz falls in band 4; anything below 62.5 Hz or
            // from 16 kHz up is left out.
            const int band = static_cast<int>(std::floor(std::log2(hz / 62.5)));
            if (band >= 0 && band < 8) bands[band] += p[i];
        }
    }
    // Main-lobe energy of a full-scale sine through the Hann window: (A/2)^2 * N * sum(w^2).
    const double full = 3.0 * 32768.0 * 32768.0 * double(n) * double(n) / 32.0;
    s.tone_db = 10 * std::log10(tone / full);
    // The tiny addend keeps the logarithm finite when no energy was found, giving a floor of -300
    // dB.
    s.above_db = 10 * std::log10(above / tone + 1e-30);
    s.below_db = 10 * std::log10(below / tone + 1e-30);
    for (double b : bands) s.bands_db.push_back(10 * std::log10(b / tone + 1e-30));
    return s;
}

// Largest second difference at the chunk boundaries over the largest elsewhere: a seam shows
// as a step or a kink that the steady tone does not have.
double boundary_ratio(const std::vector<int16_t>& x, size_t from, const std::vector<size_t>& boundaries) {
    // Marks samples b - 1 to b + 3 around each boundary, so differences spanning the seam, or just
    // after it, are not counted as steady tone.
    std::vector<bool> near(x.size(), false);
    for (size_t b : boundaries)
        for (size_t i = b > 0 ? b - 1 : 0; i <= b + 3 && i < x.size(); ++i) near[i] = true;
    double at = 0, away = 0;
    // A second difference needs two earlier samples, so the scan never starts before index 2.
    for (size_t i = std::max<size_t>(from, 2); i < x.size(); ++i) {
        const double d2 = std::fabs(double(x[i]) - 2.0 * x[i - 1] + x[i - 2]);
        if (near[i]) at = std::max(at, d2);
        else away = std::max(away, d2);
    }
    return at / away;
}

// Places boundaries at 0 and every multiple of period up to the length; period must be nonzero for
// the loop to end.
double boundary_ratio(const std::vector<int16_t>& x, size_t from, size_t period) {
    std::vector<size_t> boundaries;
    for (size_t b = 0; b <= x.size(); b += period) boundaries.push_back(b);
    return boundary_ratio(x, from, boundaries);
}

double zero_crossing_hz(const std::vector<int16_t>& x, double rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            // Interpolates the instant of the upward crossing: samples -100 then 300 place it a
            // quarter of the way between them. The divisor is positive because the signs differ.
            const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods: three at 10, 42 and 74 with a rate of 32000 give 2 / 64 *
    // 32000 = 1000 Hz.
    return crossings < 2 ? 0.0 : double(crossings - 1) / (last - first) * rate;
}

// Covers from up to but not including to, with to cut to the length; an empty range gives 0.
double rms(const std::vector<int16_t>& x, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, x.size());
    for (size_t i = from; i < to; ++i) sum += double(x[i]) * double(x[i]);
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

}  // namespace rsp::test
