// Spi asset containers: a 20-byte header and up to three streams (flags, nibbles, bytes) of
// an LZ77 code with a 4 KiB window; method 'N' stored, '0' coded, '1' coded with a 16-entry
// cache of recent literals. The decoder, the game's own encoder and its container builder.
#ifndef GAME_SPI_H
#define GAME_SPI_H

#include "game/kit/guest.h"

namespace game {

// The header as stored, big-endian; read through guest byte order it is plain guest words.
struct SpiHeader {
    static constexpr uint32_t kSize = 20;
    static constexpr Field<uint8_t> method{3};
    static constexpr Field<uint32_t> size{4};
    static constexpr Field<uint32_t> flag_size{8};
    static constexpr Field<uint32_t> nibble_size{12};
    static constexpr Field<uint32_t> byte_size{16};
};
static_assert(fits<SpiHeader>(SpiHeader::byte_size));

// The coder's state lives in fixed guest memory: one asset is coded at a time.
inline constexpr GlobalArray<uint32_t, 16> SpiLiteralCache{0x80160228};
inline constexpr Global<uint32_t> SpiCacheCounter{0x8016042C};
inline constexpr Global<uint32_t> SpiReadCursor{0x80160434};  // source cursor when encoding
inline constexpr Global<uint32_t> SpiNibbleCursor{0x8016043C};
inline constexpr Global<uint32_t> SpiByteCursor{0x80160444};
inline constexpr Global<uint32_t> SpiFlagCursor{0x8016044C};
inline constexpr Global<uint32_t> SpiOutputCursor{0x80160454};
inline constexpr Global<uint32_t> SpiContainerStart{0x80160458};  // source start when encoding
inline constexpr Global<uint32_t> SpiNibbleStart{0x8016045C};
inline constexpr Global<uint32_t> SpiByteStart{0x80160460};
inline constexpr Global<uint32_t> SpiFlagStart{0x80160464};
inline constexpr Global<uint32_t> SpiOutputStart{0x8016046C};
inline constexpr Global<uint32_t> SpiFlagBitPosition{0x8016047C};
inline constexpr Global<uint32_t> SpiNibbleHalf{0x80160484};
inline constexpr GlobalRecord<SpiHeader> SpiCurrentHeader{0x80160490};

// What the decoder reports for a container that would read or write outside its buffers.
inline constexpr int32_t kSpiCorrupt = -1;

// Decodes the current container as Spi_Decompress does, but one byte at a time straight into
// guest memory, the way it decodes when the output overlaps a stream; for checks that the
// faster way gives the same bytes and state. True when the container decoded whole.
bool spi_decode_bytewise(uint8_t* rdram);

}  // namespace game

extern "C" {
void Spi_GetHeader(uint8_t* rdram, recomp_context* ctx);
void Spi_DecompressAsset(uint8_t* rdram, recomp_context* ctx);
void Spi_LimitedDecompress(uint8_t* rdram, recomp_context* ctx);
void Spi_Decompress(uint8_t* rdram, recomp_context* ctx);
void func_800C0328(uint8_t* rdram, recomp_context* ctx);  // next flag bit
void func_800C01D4(uint8_t* rdram, recomp_context* ctx);  // next nibble
void func_800C0534(uint8_t* rdram, recomp_context* ctx);  // cache entry
void func_800C055C(uint8_t* rdram, recomp_context* ctx);  // insert into the cache
void Spi_Compress(uint8_t* rdram, recomp_context* ctx);
void Spi_CompressionTest(uint8_t* rdram, recomp_context* ctx);
void func_800C0278(uint8_t* rdram, recomp_context* ctx);  // append a flag bit
void func_800C03C8(uint8_t* rdram, recomp_context* ctx);  // close the flag stream
void func_800C0108(uint8_t* rdram, recomp_context* ctx);  // append a nibble
void func_800C0194(uint8_t* rdram, recomp_context* ctx);  // close the nibble stream
void func_800C0444(uint8_t* rdram, recomp_context* ctx);  // cache lookup for the encoder
void func_800C00A4(uint8_t* rdram, recomp_context* ctx);  // equal leading bytes
}

#endif
