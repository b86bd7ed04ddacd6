/*
 * Asks the logger for the paths to delete and removes each one; a removal that fails is ignored,
 * and the loop goes on.
 */
#include "Classes/TuKaKit/CoreKit/TKDeleteLogOperation.h"

#include <system_error>
#include <filesystem>

#include "orvan-framework/Library/OVLoger.h"

void TKDeleteLogOperation::main() {
    for (const auto& path : OVLoger::GetInstance()->getNeedDeletePaths()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}
