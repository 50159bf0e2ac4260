#pragma once

// Native open, save and folder choosers over GTK 3. `init` only marks the layer ready: GTK is
// started by the first dialog, on the thread that opens it, without touching the process locale,
// so a program that never opens a dialog (or runs without a display) never loads it. Every
// chooser blocks its thread until answered.

#include <functional>
#include <string>
#include <vector>

namespace filedialog {

enum class Result { Okay, Cancel, Error };
enum class Kind { PickFolder, Open, Save };

struct Filter {
    // What the chooser shows, and comma-separated extensions without dots ("dds,png").
    const char *name = "";
    const char *extensions = "";
};

// What a test answers in place of the user.
struct Answer {
    Result result = Result::Cancel;
    std::string path;
};
using TestHook = std::function<Answer(Kind kind, const std::vector<Filter> &filters)>;

bool init();
void quit();
bool ready();
// Whether GTK has been started by a dialog.
bool toolkitStarted();

Result pickFolder(std::string &path);
Result openDialog(const Filter *filters, size_t count, std::string &path);
Result saveDialog(const Filter *filters, size_t count, std::string &path);

// A set hook answers every dialog and GTK is never started; an empty one restores the real choosers.
void setTestHook(TestHook hook);

} // namespace filedialog
