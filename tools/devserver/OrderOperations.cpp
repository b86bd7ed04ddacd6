#include "Operations.h"

namespace tuka::dev {

void addOrderOperations(OperationTable& table) {
    (void)table;
}

}  // namespace tuka::dev
