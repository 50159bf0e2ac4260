/*
 * Scans a SPIR-V word stream once, remembers where each specialisation constant with a SpecId
 * sits, and later overwrites the defaults at those places in a copy that goes through the
 * SPIRV-Tools optimiser. Runs only read the parsed module, so several Specialisers can share one.
 * The scratch copy belongs to the Specialiser, so one instance must not run on two threads at
 * once.
 */
#include "spirv_specialiser/specialiser.h"

#include <spirv-tools/optimizer.hpp>
#include <spirv/unified1/spirv.hpp>

#include <cstring>
#include <unordered_map>

namespace spirv_specialiser {

std::unique_ptr<ParsedModule> ParsedModule::parse(const void *data, size_t size) {
    // The header is five words, hence the 20-byte minimum and the scan's start at word 5.
    if (data == nullptr || size < 20 || size % 4 != 0) return nullptr;
    auto module = std::unique_ptr<ParsedModule>(new ParsedModule());
    module->moduleWords.resize(size / 4);
    memcpy(module->moduleWords.data(), data, size);
    const std::vector<uint32_t> &w = module->moduleWords;
    if (w[0] != spv::MagicNumber) return nullptr;

    // Joined with the constants only after the scan, so decorations and constants may come in
    // either order.
    std::unordered_map<uint32_t, uint32_t> specIdOfResult;
    struct Pending {
        uint32_t resultId;
        size_t wordIndex;
        bool boolean;
        bool wide;
    };
    std::vector<Pending> pending;
    size_t i = 5;
    while (i < w.size()) {
        const uint32_t count = w[i] >> 16;
        const uint32_t opcode = w[i] & 0xFFFF;
        // A zero count would loop forever; the bound keeps the operand reads below inside the
        // vector.
        if (count == 0 || i + count > w.size()) return nullptr;
        if (opcode == spv::OpDecorate && count >= 4 && w[i + 2] == spv::DecorationSpecId) {
            specIdOfResult[w[i + 1]] = w[i + 3];
        } else if ((opcode == spv::OpSpecConstantTrue || opcode == spv::OpSpecConstantFalse) && count == 3) {
            pending.push_back({w[i + 2], i, true, false});
        } else if (opcode == spv::OpSpecConstant && count >= 4) {
            // Header, type, result id and a 32-bit literal make 4 words; a 64-bit literal makes 5
            // and sets wide.
            pending.push_back({w[i + 2], i, false, count > 4});
        }
        i += count;
    }
    for (const Pending &p : pending) {
        auto it = specIdOfResult.find(p.resultId);
        if (it != specIdOfResult.end()) module->constants.push_back({it->second, p.wordIndex, p.boolean, p.wide});
    }
    return module;
}

std::vector<uint32_t> ParsedModule::specIds() const {
    std::vector<uint32_t> ids;
    for (const Constant &c : constants) ids.push_back(c.specId);
    return ids;
}

struct Specialiser::Impl {
    bool optimise = true;
    std::vector<uint32_t> patched;
};

Specialiser::Specialiser(bool optimise) : impl(std::make_unique<Impl>()) { impl->optimise = optimise; }

Specialiser::~Specialiser() = default;

bool Specialiser::run(const ParsedModule &module, const SpecConstant *constants, size_t constantCount, std::vector<uint32_t> &output) {
    // Patch the default values in a copy of the words (the buffer's capacity is kept between runs).
    impl->patched.assign(module.moduleWords.begin(), module.moduleWords.end());
    // Every constant with a matching id is patched, and a repeated id in the input takes its last
    // value.
    for (size_t c = 0; c < constantCount; c++) {
        for (const ParsedModule::Constant &k : module.constants) {
            if (k.specId != constants[c].id || k.wide) continue;
            if (k.boolean) {
                const uint32_t count = impl->patched[k.wordIndex] >> 16;
                const uint32_t op = constants[c].value ? spv::OpSpecConstantTrue : spv::OpSpecConstantFalse;
                // A boolean's value is its opcode: with count 3, false gives 0x00030031.
                impl->patched[k.wordIndex] = (count << 16) | op;
            } else {
                // Raw bits: a float 1.0 is passed as 0x3F800000.
                impl->patched[k.wordIndex + 3] = constants[c].value;
            }
        }
    }
    // Optimiser passes keep state from their last run, so each run gets a fresh pipeline.
    bool failed = false;
    spvtools::Optimizer optimizer(SPV_ENV_UNIVERSAL_1_0);
    optimizer.SetMessageConsumer([&failed](spv_message_level_t level, const char *, const spv_position_t &, const char *) {
        // Severity falls as the number rises, so this catches errors and worse but not warnings.
        if (level <= SPV_MSG_ERROR) failed = true;
    });
    // The patched defaults become ordinary constants, which the performance passes then fold.
    optimizer.RegisterPass(spvtools::CreateFreezeSpecConstantValuePass());
    if (impl->optimise) optimizer.RegisterPerformancePasses();
    output.clear();
    spvtools::OptimizerOptions options;
    options.set_run_validator(false);
    const bool ok = optimizer.Run(impl->patched.data(), impl->patched.size(), &output, options);
    return ok && !failed && !output.empty();
}

} // namespace spirv_specialiser
