// Small cartridge images for tests: bytes placed at the ROM offsets the game reads.
#ifndef GAME_TESTING_ROM_BUILDER_H
#define GAME_TESTING_ROM_BUILDER_H

#include <cstdint>
#include <string_view>
#include <vector>

namespace game::testing {

class RomBuilder {
public:
    explicit RomBuilder(size_t size = 0x100000) : bytes_(size, 0) {}

    RomBuilder& bytes(uint32_t offset, const std::vector<uint8_t>& data);
    RomBuilder& text(uint32_t offset, std::string_view data);
    RomBuilder& u32(uint32_t offset, uint32_t value);  // big-endian
    RomBuilder& words(uint32_t offset, const std::vector<uint32_t>& values);
    // A stored ('N') Spi container of `data`.
    RomBuilder& spi_stored(uint32_t offset, const std::vector<uint8_t>& data);

    const std::vector<uint8_t>& image() const { return bytes_; }

private:
    void grow(size_t end);
    std::vector<uint8_t> bytes_;
};

// A Spi container as the encoder writes it, from its parts.
std::vector<uint8_t> spi_container(char method, uint32_t size, const std::vector<uint8_t>& flags,
                                   const std::vector<uint8_t>& nibbles, const std::vector<uint8_t>& bytes);

}  // namespace game::testing

#endif
