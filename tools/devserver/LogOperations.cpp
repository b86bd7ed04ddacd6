#include "Operations.h"

namespace tuka::dev {

void addLogOperations(OperationTable& table) {
    (void)table;
}

}  // namespace tuka::dev
