// Helpers shared by the fuzz targets and their seed writers.
#ifndef TEZO_FUZZ_SUPPORT_H
#define TEZO_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

namespace tezo::fuzz {

using Bytes = std::vector<uint8_t>;

// The seed writer's output folder; write_seeds adds files to it.
class Seeds {
public:
    explicit Seeds(std::filesystem::path dir) : dir_(std::move(dir)) {}
    void add(const std::string& name, const Bytes& bytes);
    void add(const std::string& name, std::string_view text);
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// Defined by each target's seed sources.
void write_seeds(Seeds& seeds);

// A private folder for targets whose reader takes a path: made once per process, removed at exit.
// In memory where the machine has /dev/shm, so flushes cost nothing.
inline std::filesystem::path scratch_dir() {
    static const std::filesystem::path* dir = [] {
        std::error_code ec;
        const std::filesystem::path root =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string templ = (root / "tezo-fuzz-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        // Never destroyed: the exit handler below still needs it.
        auto* made = new std::filesystem::path(templ);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_dir(), ignored);
        });
        return made;
    }();
    return *dir;
}

} // namespace tezo::fuzz

#endif
