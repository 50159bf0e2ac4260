// The mod system's face towards start-up. Mods are not loaded yet: the context knows the games
// mods may target and loads nothing, so start-up runs in its real order.
#ifndef RECOMP_MODS_H
#define RECOMP_MODS_H

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <recomp/game.h>

namespace recomp::mods {

enum class ModLoadError {
    Good,
    InvalidGame,
    MissingDependency,
    WrongDependencyVersion,
    FailedToLoadCode,
};

struct ModLoadErrorDetails {
    std::string mod_id;
    ModLoadError error = ModLoadError::Good;
    std::string detail;
};

struct ModDetails {
    std::string mod_id;
    std::string display_name;
};

std::string error_to_string(ModLoadError error);

class ModContext {
public:
    void register_game(const std::string& mod_game_id);
    const std::vector<std::string>& registered_games() const { return games_; }

    // Loads every enabled mod of the game at `base`; `ram_used` receives the guest bytes taken.
    // An empty result means success.
    std::vector<ModLoadErrorDetails> load_mods(const GameEntry& game, uint8_t* rdram, int32_t base, uint32_t& ram_used);
    std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) const;

private:
    std::vector<std::string> games_;
};

extern std::mutex mod_context_mutex;
// The process's mod context, created on first use (before main registers the game).
ModContext& get_mod_context();

void initialize_mods();
void scan_mods();
void register_config_exports();
void register_hook_exports();

}  // namespace recomp::mods

namespace recomp {
void register_heap_exports();
// Sets up the mod heap from `start` (rounded up to 16 bytes) to the end of guest memory.
void init_heap(uint8_t* rdram, uint32_t start);
// Start of the mod heap set up by init_heap (0 before).
uint32_t mod_heap_start();
}  // namespace recomp

#endif
