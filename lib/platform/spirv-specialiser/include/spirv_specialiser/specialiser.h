// Turns a SPIR-V module with specialisation constants into a module where given constants
// hold fixed values, optimised. A module is parsed once (ParsedModule) and specialised many
// times, each thread with its own Specialiser and output buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace spirv_specialiser {

struct SpecConstant {
    uint32_t id = 0;    // the SpecId decoration
    uint32_t value = 0; // 32-bit value; booleans take 0 / non-zero
};

class ParsedModule {
  public:
    // Null when the bytes are not a well-formed SPIR-V module.
    static std::unique_ptr<ParsedModule> parse(const void *data, size_t size);

    // SpecIds the module declares, in the order of their declaration.
    std::vector<uint32_t> specIds() const;
    const std::vector<uint32_t> &words() const { return moduleWords; }

  private:
    friend class Specialiser;
    struct Constant {
        uint32_t specId;
        size_t wordIndex; // first word of the OpSpecConstant* instruction
        bool boolean;
        bool wide;        // 64-bit literal: left to its default
    };
    std::vector<uint32_t> moduleWords;
    std::vector<Constant> constants;
};

class Specialiser {
  public:
    explicit Specialiser(bool optimise = true);
    ~Specialiser();
    Specialiser(const Specialiser &) = delete;
    Specialiser &operator=(const Specialiser &) = delete;

    // Writes the specialised module to `output` (its capacity is reused). Constants the module
    // does not declare are ignored. False when the optimiser rejects the module.
    bool run(const ParsedModule &module, const SpecConstant *constants, size_t constantCount, std::vector<uint32_t> &output);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace spirv_specialiser
