#include "processor_permit.h"

#include <thread>

namespace n64os::detail {

SpinBudget& SpinBudget::shared() {
    // Never destroyed, like the thread table whose permits use it.
    static SpinBudget& budget = *new SpinBudget([] {
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        return cores / 2;
    }());
    return budget;
}

}  // namespace n64os::detail
