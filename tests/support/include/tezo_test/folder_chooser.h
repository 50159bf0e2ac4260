// Answering the file-dialog layer's folder chooser (a GTK window titled "Select folder") as a user
// does, with xdotool on the display in $DISPLAY: found once it is shown, given Escape or a path
// typed into its location field (Ctrl+L) and Return, and waited for until it is gone.
#ifndef TEZO_TEST_FOLDER_CHOOSER_H
#define TEZO_TEST_FOLDER_CHOOSER_H

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace tezo_test {

// What xdotool printed, and whether it ran and succeeded.
inline bool xdotool_output(const std::string& args, std::string& out) {
    out.clear();
    FILE* pipe = ::popen(("xdotool " + args + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    return ::pclose(pipe) == 0;
}

// The shown choosers' window ids, one a line ("" while none is shown).
inline std::string shown_folder_choosers() {
    std::string out;
    if (!xdotool_output("search --onlyvisible --name '^Select folder$'", out)) return {};
    return out;
}

// Polls until `done` holds; false when a minute and a half passes first, which only ends a
// failing run.
template <typename Done> bool poll_until(Done&& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < limit) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits for the chooser, answers it (`typed` empty: Escape; else the path and Return) and waits
// for its window to go; "" when it did, else what failed.
inline std::string answer_folder_chooser(const std::string& typed) {
    std::string window;
    if (!poll_until([&] {
            window = shown_folder_choosers();
            window = window.substr(0, window.find('\n'));
            return !window.empty();
        }))
        return "no folder chooser was shown";
    const std::string keys = typed.empty() ? " key Escape" : " key ctrl+l type -- '" + typed + "'";
    if (std::system(("xdotool windowfocus --sync " + window + keys + " >/dev/null 2>&1").c_str()) != 0 ||
        (!typed.empty() && std::system("xdotool key Return >/dev/null 2>&1") != 0)) {
        return "xdotool could not answer the folder chooser";
    }
    if (!poll_until([&] { return ("\n" + shown_folder_choosers()).find("\n" + window + "\n") == std::string::npos; }))
        return "the folder chooser stayed open";
    return {};
}

}  // namespace tezo_test

#endif
