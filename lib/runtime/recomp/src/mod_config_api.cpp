// The mod configuration store: values per opened mod checked against its schema, the files
// mod_config/<id>.json, and the thread that writes them (and mods.json) once requests settle.
#include <recomp/mods.h>

#include <recomp/file_backup.h>
#include <recomp/runtime.h>

#include "mod_json.h"

#include <cstdio>

namespace recomp::mods {

using json = nlohmann::json;

namespace {

// An unreadable file and malformed text both give nullopt. The two false arguments make the parser
// return a discarded value instead of throwing, and make comments in the text a parse error.
std::optional<json> read_json(const std::filesystem::path& path) {
    FileContents file = read_file(path);
    if (file.status != ReadStatus::Ok) return std::nullopt;
    json document = json::parse(file.data.begin(), file.data.end(), nullptr, false, false);
    if (document.is_discarded()) return std::nullopt;
    return document;
}

// The option a value of `id` belongs to: the first option of that id, as lookups find it.
const ConfigOption* option_of(const ConfigSchema& schema, const std::string& id) {
    auto it = schema.options_by_id.find(id);
    return it == schema.options_by_id.end() ? nullptr : &schema.options[it->second];
}

// A stored value as its option's file form; nothing when it does not fit the option.
std::optional<json> encode_value(const ConfigOption& option, const ConfigValue& value) {
    // An enum is held in memory as an index but written as the choice's text, so a file keeps its
    // meaning when choices are reordered. With choices {"Low", "High"}, index 1 becomes "High" and
    // index 2 gives nothing.
    switch (option.type) {
        case ConfigOptionType::Number:
            if (auto* d = std::get_if<double>(&value)) return json(*d);
            return std::nullopt;
        case ConfigOptionType::String:
            if (auto* s = std::get_if<std::string>(&value)) return json(*s);
            return std::nullopt;
        case ConfigOptionType::Enum: {
            const auto* index = std::get_if<uint32_t>(&value);
            const auto& choices = std::get<ConfigOptionEnum>(option.variant).options;
            if (index == nullptr || *index >= choices.size()) return std::nullopt;
            return json(choices[*index]);
        }
        case ConfigOptionType::None: break;
    }
    return std::nullopt;
}

// The inverse of encode_value, with the file treated as untrusted input: a JSON value of the wrong
// kind gives nullopt instead of a conversion. A whole number such as 3 is accepted for a Number
// option and becomes 3.0. Enum text must match a choice exactly; with choices {"Low", "High"},
// "High" gives index 1 and "high" gives nothing. If two choices share the same text, the first
// index is returned.
std::optional<ConfigValue> decode_value(const ConfigOption& option, const json& value) {
    switch (option.type) {
        case ConfigOptionType::Number:
            if (value.is_number()) return ConfigValue{value.get<double>()};
            return std::nullopt;
        case ConfigOptionType::String:
            if (value.is_string()) return ConfigValue{value.get<std::string>()};
            return std::nullopt;
        case ConfigOptionType::Enum: {
            if (!value.is_string()) return std::nullopt;
            const auto& choices = std::get<ConfigOptionEnum>(option.variant).options;
            auto found = std::find(choices.begin(), choices.end(), value.get<std::string>());
            if (found == choices.end()) return std::nullopt;
            return ConfigValue{static_cast<uint32_t>(found - choices.begin())};
        }
        case ConfigOptionType::None: break;
    }
    return std::nullopt;
}

// An option of type None has no default and gives monostate, the same value lookups return for an
// unknown mod or option.
ConfigValue default_value_of(const ConfigOption& option) {
    switch (option.type) {
        case ConfigOptionType::Enum: return std::get<ConfigOptionEnum>(option.variant).default_value;
        case ConfigOptionType::Number: return std::get<ConfigOptionNumber>(option.variant).default_value;
        case ConfigOptionType::String: return std::get<ConfigOptionString>(option.variant).default_value;
        case ConfigOptionType::None: break;
    }
    return std::monostate{};
}

// The held type must match exactly, with no conversion: a uint32_t is refused for a Number option.
// An enum index must also be below the number of choices, so three choices admit 0 to 2.
bool accepts(const ConfigOption& option, const ConfigValue& value) {
    switch (option.type) {
        case ConfigOptionType::Number: return std::holds_alternative<double>(value);
        case ConfigOptionType::String: return std::holds_alternative<std::string>(value);
        case ConfigOptionType::Enum: {
            const auto* index = std::get_if<uint32_t>(&value);
            return index != nullptr && *index < std::get<ConfigOptionEnum>(option.variant).options.size();
        }
        case ConfigOptionType::None: break;
    }
    return false;
}

}  // namespace

// The backup is tried when the main file can't be read or doesn't parse. A main file that parses
// but has the wrong shape is still returned, so callers must check the structure themselves.
std::optional<json> read_json_with_backup(const std::filesystem::path& path) {
    if (auto document = read_json(path)) return document;
    return read_json(backup_path_of(path));
}

bool write_json_with_backup(const std::filesystem::path& path, const json& document) {
    {
        // The inner scope ends the stream's life before the file is finalized. Closing explicitly
        // first flushes the buffered text, so a write error that appears only at the flush is
        // caught by fail() and finalizing is skipped.
        std::ofstream out = open_output_file_with_backup(path, std::ios::binary);
        if (!out) return false;
        out << document.dump(4);
        out.close();
        if (out.fail()) return false;
    }
    // The callback reads the given file back and reports whether it parses, so the check covers
    // what reached the disk and not just the document in memory.
    return finalize_output_file_with_backup(path, [](const std::filesystem::path& p) {
        if (read_json(p)) return true;
        std::fprintf(stderr, "[WARN] %s does not parse as JSON\n", p.c_str());
        return false;
    });
}

bool parse_mod_config_storage(const std::filesystem::path& path, const std::string& expected_mod_id,
                              ConfigStorage& storage, const ConfigSchema& schema) {
    // Returns false, with storage untouched, unless the document is an object with the expected
    // mod_id and a storage object. Past that point single bad values don't cause failure: a
    // missing or unfitting one is skipped and leaves whatever storage already held for that
    // option.
    std::optional<json> document = read_json_with_backup(path);
    if (!document || !document->is_object()) return false;
    auto id = document->find("mod_id");
    auto stored = document->find("storage");
    if (id == document->end() || !id->is_string() || id->get<std::string>() != expected_mod_id) return false;
    if (stored == document->end() || !stored->is_object()) return false;

    // Walking the schema and not the file means that keys the schema doesn't know are never copied
    // into storage.
    for (size_t i = 0; i < schema.options.size(); ++i) {
        const ConfigOption& option = schema.options[i];
        // A repeated option id belongs to its first option only.
        if (option_of(schema, option.id) != &option) continue;
        auto value = stored->find(option.id);
        if (value == stored->end()) continue;
        if (std::optional<ConfigValue> decoded = decode_value(option, *value)) storage[option.id] = std::move(*decoded);
    }
    return true;
}

bool save_mod_config_storage(const std::filesystem::path& path, const std::string& mod_id, const Version& mod_version,
                             const ConfigStorage& storage, const ConfigSchema& schema) {
    json values = json::object();
    // Values whose option is no longer in the schema, or which don't fit it, are left out, so
    // saving drops them from the file.
    for (const auto& [option_id, value] : storage) {
        const ConfigOption* option = option_of(schema, option_id);
        if (option == nullptr) continue;
        if (std::optional<json> encoded = encode_value(*option, value)) values[option_id] = std::move(*encoded);
    }
    json document = json::object();
    document["mod_id"] = mod_id;
    document["mod_version"] = mod_version.to_string();
    document["recomp_version"] = get_project_version().to_string();
    document["storage"] = std::move(values);
    return write_json_with_backup(path, document);
}

ConfigValue ModContext::get_mod_config_value(size_t mod_index, const std::string& option_id) const {
    if (mod_index >= opened_mods.size()) return std::monostate{};
    const ModHandle& mod = opened_mods[mod_index];
    std::lock_guard lock(config_storage_mutex);
    // A stored value wins over the schema's default. Both are returned by value, so the caller
    // holds nothing that refers to the storage once the lock is released.
    if (auto it = mod.config_storage.find(option_id); it != mod.config_storage.end()) return it->second;
    if (const ConfigOption* option = option_of(mod.manifest.config_schema, option_id)) return default_value_of(*option);
    return std::monostate{};
}

// An unknown mod id gives monostate, which the caller can't tell apart from an unknown option id.
ConfigValue ModContext::get_mod_config_value(const std::string& mod_id, const std::string& option_id) const {
    auto it = opened_mods_by_id.find(mod_id);
    if (it == opened_mods_by_id.end()) return std::monostate{};
    return get_mod_config_value(it->second, option_id);
}

void ModContext::set_mod_config_value(size_t mod_index, const std::string& option_id, const ConfigValue& value) {
    if (mod_index >= opened_mods.size()) return;
    ModHandle& mod = opened_mods[mod_index];
    // The lock is held through the enqueue, so the queue's own mutex is taken inside this one. The
    // reverse nesting doesn't occur in the saving thread, because wait_dequeue releases the
    // queue's mutex before it returns.
    std::lock_guard lock(config_storage_mutex);
    if (const ConfigOption* option = option_of(mod.manifest.config_schema, option_id)) {
        if (option->type == ConfigOptionType::None) return;
        if (accepts(*option, value)) mod.config_storage[option_id] = value;
    }
    config_save_queue.enqueue(ModConfigQueueSaveMod{mod.manifest.mod_id});
}

void ModContext::set_mod_config_value(const std::string& mod_id, const std::string& option_id, const ConfigValue& value) {
    auto it = opened_mods_by_id.find(mod_id);
    if (it == opened_mods_by_id.end()) return;
    set_mod_config_value(it->second, option_id, value);
}

// The entry is added under the lock, but the notification follows its release, so the woken thread
// needn't wait for this one to let go of the mutex.
void ModConfigQueue::enqueue(ModConfigQueueEntry entry) {
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    ready_.notify_one();
}

// Entries leave in the order they were added. The predicate covers spurious wakeups and entries
// queued before the wait began, so even a deadline already past returns a waiting entry. False
// means that the deadline passed with the queue empty; without a deadline the call blocks until
// there is an entry.
bool ModConfigQueue::wait_dequeue(ModConfigQueueEntry& entry, std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    auto has_entry = [&] { return !entries_.empty(); };
    if (deadline) {
        if (!ready_.wait_until(lock, *deadline, has_entry)) return false;
    } else {
        ready_.wait(lock, has_entry);
    }
    entry = std::move(entries_.front());
    entries_.pop_front();
    return true;
}

void ModContext::dirty_mod_configuration_thread_process() {
    // Holds everything a config file is written from, so no lock is needed during the write. The
    // schema's lookup table stores indices, not pointers, and so stays valid in a copy.
    struct ModCopy {
        ConfigStorage storage;
        ConfigSchema schema;
        Version version;
    };
    // A set, so repeated changes to one mod within a burst cost a single write.
    std::unordered_set<std::string> pending;
    bool save_list = false;

    // Takes one message; true when it ends the thread.
    auto take = [&](ModConfigQueueEntry& entry) {
        if (std::holds_alternative<ModConfigQueueEnd>(entry)) return true;
        if (std::holds_alternative<ModConfigQueueSave>(entry)) save_list = true;
        if (auto* save_mod = std::get_if<ModConfigQueueSaveMod>(&entry)) pending.insert(save_mod->mod_id);
        return false;
    };

    ModConfigQueueEntry entry;
    while (true) {
        save_list = false;
        // The first wait has no deadline, so an idle thread sleeps. After that each message
        // restarts the quiet period: with a delay of d and messages at 0, 0.6d and 1.2d, writing
        // starts at about 2.2d.
        config_save_queue.wait_dequeue(entry);
        if (take(entry)) return;
        // Collect until a quiet period passes with nothing new.
        while (config_save_queue.wait_dequeue(entry, std::chrono::steady_clock::now() + config_write_delay_))
            if (take(entry)) return;

        if (!pending.empty()) {
            std::unordered_map<std::string, ModCopy> copies;
            {
                // mod_state_mutex is taken before config_storage_mutex. Code that needs both must
                // keep this order, or it can deadlock with this thread.
                std::lock_guard state_lock(mod_state_mutex);
                for (const std::string& mod_id : pending) {
                    auto it = opened_mods_by_id.find(mod_id);
                    // The mod may no longer be open by the time its request is handled; it is then
                    // skipped.
                    if (it == opened_mods_by_id.end()) continue;
                    const ModHandle& mod = opened_mods[it->second];
                    std::lock_guard storage_lock(config_storage_mutex);
                    copies.emplace(mod_id, ModCopy{mod.config_storage, mod.manifest.config_schema, mod.manifest.version});
                }
            }
            // Both locks are released by now, so slow disk writes don't hold up threads that read
            // or change settings.
            for (const auto& [mod_id, copy] : copies)
                save_mod_config_storage(mod_config_directory / (mod_id + ".json"), mod_id, copy.version, copy.storage,
                                        copy.schema);
            pending.clear();
        }
        if (save_list) {
            std::unordered_set<std::string> enabled;
            std::vector<std::string> order;
            {
                std::lock_guard state_lock(mod_state_mutex);
                // The enabled set and the order are copied under one lock, so they describe the
                // same moment. Indices are turned into mod ids here because they mean something
                // only relative to opened_mods.
                enabled = enabled_mods;
                for (size_t index : mod_order) order.push_back(opened_mods[index].manifest.mod_id);
            }
            save_mods_config(mods_config_path, enabled, order);
        }
    }
}

}  // namespace recomp::mods
