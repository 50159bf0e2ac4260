// Which opened mods are enabled, which are enabled because enabled mods require them, and the
// user's mod order; persisted in mods.json.
#include <recomp/mods.h>

#include "mod_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace recomp::mods {

using json = nlohmann::json;

// False means that neither the file nor its backup could be read. A document that is not an object
// counts as read and leaves both outputs untouched. Enabled ids are added to the caller's set,
// while the order replaces the caller's vector.
bool parse_mods_config(const std::filesystem::path& path, std::unordered_set<std::string>& enabled_mods_out,
                       std::vector<std::string>& mod_order_out) {
    std::optional<json> document = read_json_with_backup(path);
    if (!document) return false;
    if (!document->is_object()) return true;

    if (auto it = document->find("enabled_mods"); it != document->end() && it->is_array()) {
        // One entry that is not a string discards the whole list, so a half-valid list is never
        // applied. The order below follows the same rule.
        if (std::all_of(it->begin(), it->end(), [](const json& e) { return e.is_string(); }))
            for (const json& e : *it) enabled_mods_out.insert(e.get<std::string>());
    }
    if (auto it = document->find("mod_order"); it != document->end() && it->is_array()) {
        mod_order_out.clear();
        for (const json& e : *it) {
            if (!e.is_string()) {
                mod_order_out.clear();
                break;
            }
            mod_order_out.push_back(e.get<std::string>());
        }
    }
    return true;
}

bool save_mods_config(const std::filesystem::path& path, const std::unordered_set<std::string>& enabled_mods_in,
                      const std::vector<std::string>& mod_order_in) {
    // Written sorted, so the file does not change with the set's iteration order.
    std::vector<std::string> enabled(enabled_mods_in.begin(), enabled_mods_in.end());
    std::sort(enabled.begin(), enabled.end());
    json document = json::object();
    document["enabled_mods"] = enabled;
    document["mod_order"] = mod_order_in;
    return write_json_with_backup(path, document);
}

// The mods must be opened already, because saved ids are matched against them. The parse result is
// ignored: with no file both lists are empty, and every mod falls back to its default.
void ModContext::load_mods_config() {
    std::unordered_set<std::string> enabled_ids;
    std::vector<std::string> order_ids;
    parse_mods_config(mods_config_path, enabled_ids, order_ids);

    const size_t n = opened_mods.size();
    std::vector<size_t> key(n);
    std::vector<bool> listed(n, false);
    std::iota(key.begin(), key.end(), size_t{0});
    for (size_t p = 0; p < order_ids.size(); ++p) {
        auto it = opened_mods_by_id.find(order_ids[p]);
        if (it == opened_mods_by_id.end()) continue;
        // Listed mods get keys from n upwards and the others keep their index, so unlisted mods
        // come first. With a, b, c opened as 0, 1, 2 and a saved order of c, a, the keys are 4, 1,
        // 3 and the result is b, c, a. For an id listed twice, the last place counts.
        key[it->second] = n + p;
        listed[it->second] = true;
    }
    {
        // Held only for this block, since enable_mod below takes the same mutex itself.
        std::lock_guard lock(mod_state_mutex);
        mod_order.resize(n);
        std::iota(mod_order.begin(), mod_order.end(), size_t{0});
        std::sort(mod_order.begin(), mod_order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
        rebuild_mod_order_lookup();
    }
    for (size_t i = 0; i < n; ++i) {
        const ModManifest& manifest = opened_mods[i].manifest;
        // The default applies only to mods the saved order does not know. A listed mod missing
        // from the enabled ids was off when the file was saved and stays off. Nothing is queued
        // for saving here.
        if (enabled_ids.contains(manifest.mod_id) || (!listed[i] && manifest.enabled_by_default))
            enable_mod(manifest.mod_id, true, false);
    }
}

void ModContext::call_content_handlers(const ModHandle& mod, bool enabled) {
    for (ModContentTypeId id : mod.mod_content_types) {
        const ModContentType& type = content_types[id.value];
        auto handler = enabled ? type.on_enabled : type.on_disabled;
        if (handler != nullptr) handler(*this, mod);
    }
}

// Walks the required dependencies with a stack instead of recursion. The set is both the result
// and the record of visited mods, so circular dependencies end. An id already in the set is not
// followed again, so its own dependencies must be in there too. Required mods that are not opened
// are added but lead no further.
void ModContext::collect_required_dependencies(const std::string& mod_id, std::unordered_set<std::string>& into,
                                               bool call_handlers) {
    std::vector<std::string> stack{mod_id};
    while (!stack.empty()) {
        const std::string current = std::move(stack.back());
        stack.pop_back();
        auto it = opened_mods_by_id.find(current);
        if (it == opened_mods_by_id.end()) continue;
        for (const Dependency& dependency : opened_mods[it->second].manifest.dependencies) {
            if (dependency.optional || !into.insert(dependency.mod_id).second) continue;
            stack.push_back(dependency.mod_id);
            if (call_handlers) {
                if (auto dep = opened_mods_by_id.find(dependency.mod_id); dep != opened_mods_by_id.end())
                    call_content_handlers(opened_mods[dep->second], true);
            }
        }
    }
}

// Does nothing for an unknown id. While a game is loaded, it also ignores mods that cannot be
// toggled at run time or do not belong to that game. Content handlers run only in that state.
void ModContext::enable_mod(const std::string& mod_id, bool enabled, bool trigger_save) {
    std::lock_guard lock(mod_state_mutex);
    auto it = opened_mods_by_id.find(mod_id);
    if (it == opened_mods_by_id.end()) return;
    const ModHandle& mod = opened_mods[it->second];
    const bool loaded = loaded_game_index != no_index;
    if (loaded) {
        if (!mod.runtime_toggleable) return;
        if (std::find(mod.game_indices.begin(), mod.game_indices.end(), loaded_game_index) == mod.game_indices.end()) return;
    }

    if (enabled) {
        // The insert reports whether the mod was off before, so enabling it twice does not call
        // its handlers twice. The erase below does the same for disabling.
        if (enabled_mods.insert(mod_id).second) {
            if (loaded) call_content_handlers(mod, true);
            collect_required_dependencies(mod_id, auto_enabled_mods, loaded);
        }
    } else if (enabled_mods.erase(mod_id) != 0) {
        if (loaded) call_content_handlers(mod, false);
        // The set is rebuilt from the mods that remain, because dependencies can be shared. If A
        // and B both require L, disabling A keeps L, and disabling B as well drops it. The
        // collecting passes false, as what it finds is already on.
        std::unordered_set<std::string> still_required;
        for (const std::string& id : enabled_mods) collect_required_dependencies(id, still_required, false);
        if (loaded) {
            for (const std::string& id : auto_enabled_mods) {
                if (still_required.contains(id)) continue;
                if (auto dep = opened_mods_by_id.find(id); dep != opened_mods_by_id.end())
                    call_content_handlers(opened_mods[dep->second], false);
            }
        }
        // Replaced only after the loop, which needs the old set to find what is no longer
        // required.
        auto_enabled_mods = std::move(still_required);
    }
    if (trigger_save) config_save_queue.enqueue(ModConfigQueueSave{});
}

// With a game id, index counts only the mods of that game; with an empty id it counts the whole
// order. An index past the end puts the mod last.
void ModContext::set_mod_index(const std::string& mod_game_id, const std::string& mod_id, size_t index) {
    std::lock_guard lock(mod_state_mutex);
    auto game = mod_game_ids.find(mod_game_id);
    const size_t game_index = game == mod_game_ids.end() ? no_index : game->second;
    auto found = opened_mods_by_id.find(mod_id);
    if (found == opened_mods_by_id.end()) return;
    const size_t m = found->second;
    auto of_game = [&](size_t mod_index) {
        const auto& games = opened_mods[mod_index].game_indices;
        return std::find(games.begin(), games.end(), game_index) != games.end();
    };
    // An unknown game, or a mod that is not one of the game's, would leave the mod in the order
    // twice: such a move is refused.
    if (!mod_game_id.empty() && (game_index == no_index || !of_game(m))) {
        std::fprintf(stderr, "[WARN] Not moving mod %s: it is not a mod of game \"%s\"\n", mod_id.c_str(), mod_game_id.c_str());
        return;
    }

    bool inserted = false, removed = false;
    // Inserts and removes in one pass. For A, B, C with A moved to 1, A is erased first, B moves
    // up, and A goes in before C: B, A, C. With C moved to 0, the new C goes in first and the old
    // one is erased further on. The insert is tested first, so moving a mod to its own place
    // changes nothing.
    for (size_t i = 0, c = 0; i < mod_order.size() && !(inserted && removed);) {
        const size_t e = mod_order[i];
        if (!mod_game_id.empty() && !of_game(e)) {
            ++i;
        } else if (c == index && !inserted) {
            mod_order.insert(mod_order.begin() + static_cast<std::ptrdiff_t>(i), m);
            inserted = true;
            ++c;
            ++i;
        } else if (e == m && !removed) {
            mod_order.erase(mod_order.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
            ++c;
            ++i;
        } else {
            ++c;
            ++i;
        }
    }
    // The pass ended before reaching the index: A moved to 2 in A, B, C is erased, then appended,
    // giving B, C, A.
    if (!inserted) mod_order.push_back(m);
    rebuild_mod_order_lookup();
    // Only the content types of the moved mod are told, and only after the lookup matches the new
    // order.
    for (ModContentTypeId id : opened_mods[m].mod_content_types)
        if (auto handler = content_types[id.value].on_reordered) handler(*this);
    config_save_queue.enqueue(ModConfigQueueSave{});
}

}  // namespace recomp::mods
