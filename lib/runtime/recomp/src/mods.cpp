#include <recomp/mods.h>

#include <recomp/guest_memory.h>
#include <recomp/testing.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace recomp::mods {

std::mutex mod_context_mutex;

std::string error_to_string(ModLoadError error) {
    switch (error) {
        case ModLoadError::Good: return "Good";
        case ModLoadError::InvalidGame: return "Invalid game";
        case ModLoadError::MissingDependency: return "Missing dependency";
        case ModLoadError::WrongDependencyVersion: return "Wrong dependency version";
        case ModLoadError::FailedToLoadCode: return "Failed to load code";
    }
    return "Unknown error";
}

void ModContext::register_game(const std::string& mod_game_id) {
    if (std::find(games_.begin(), games_.end(), mod_game_id) == games_.end()) games_.push_back(mod_game_id);
}

namespace {
std::vector<ModLoadErrorDetails> injected_errors;
}

std::vector<ModLoadErrorDetails> ModContext::load_mods(const GameEntry&, uint8_t*, int32_t, uint32_t& ram_used) {
    ram_used = 0;
    return std::exchange(injected_errors, {});
}

std::optional<ModDetails> ModContext::get_details_for_mod(const std::string&) const { return std::nullopt; }

ModContext& get_mod_context() {
    static ModContext context;
    return context;
}

void initialize_mods() {}
void scan_mods() {}
void register_config_exports() {}
void register_hook_exports() {}

}  // namespace recomp::mods

namespace recomp::testing {
void fail_next_mod_loading(std::vector<mods::ModLoadErrorDetails> errors) {
    std::lock_guard lock(mods::mod_context_mutex);
    mods::injected_errors = std::move(errors);
}
}  // namespace recomp::testing

namespace recomp {
namespace {
uint32_t heap_start = 0;
}

void register_heap_exports() {}

void init_heap(uint8_t*, uint32_t start) {
    heap_start = (start + 15u) & ~15u;
    const uint32_t end = static_cast<uint32_t>(guest::end_address);
    std::printf("Initializing recomp heap at offset 0x%08X with size 0x%08X\n", heap_start, end - heap_start);
}

uint32_t mod_heap_start() { return heap_start; }

}  // namespace recomp
