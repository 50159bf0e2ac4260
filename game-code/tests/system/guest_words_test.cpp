// Every guest variable is declared once, by the module that owns it: two files naming the same
// address give it two names, and a reader of one never finds the other's uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Declaration {
    std::string name, file;
};

// Typed accessors (`Global`, `GlobalArray`, `GlobalRecords`, ...) and the addresses they name.
std::map<unsigned long, std::vector<Declaration>> declarations(const std::filesystem::path& root) {
    std::map<unsigned long, std::vector<Declaration>> out;
    const std::regex accessor(R"(\bGlobal\w*<)");
    const std::regex declarator(R"((\w+)\s*\{\s*(0x[0-9A-Fa-f]+)u?\s*\})");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (auto m = std::sregex_iterator(source.begin(), source.end(), accessor); m != std::sregex_iterator(); ++m) {
            const size_t from = static_cast<size_t>(m->position()), end = source.find(';', from);
            const std::string statement = source.substr(from, end == std::string::npos ? std::string::npos : end - from);
            for (auto d = std::sregex_iterator(statement.begin(), statement.end(), declarator); d != std::sregex_iterator(); ++d) {
                out[std::stoul((*d)[2].str(), nullptr, 16)].push_back(
                    {(*d)[1].str(), std::filesystem::relative(entry.path(), root).string()});
            }
        }
    }
    return out;
}

TEST(GuestWords, EachAddressIsDeclaredByOneModule) {
    const auto found = declarations(std::filesystem::path(GAME_CODE_DIR) / "jp");
    ASSERT_GT(found.size(), 100u) << "the scan found the image's globals";
    for (const auto& [addr, decls] : found) {
        // A module may name a block and the first word in it; two modules may not share one.
        std::set<std::string> files;
        for (const Declaration& d : decls) files.insert(d.file);
        if (files.size() < 2) continue;
        std::string names;
        for (const Declaration& d : decls) names += " " + d.name + " (" + d.file + ")";
        ADD_FAILURE() << std::hex << "0x" << addr << " is declared by more than one module:" << names;
    }
}

}  // namespace
