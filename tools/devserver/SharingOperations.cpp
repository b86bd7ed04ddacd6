#include "Operations.h"

namespace tuka::dev {

void addSharingOperations(OperationTable& table) {
    (void)table;
}

}  // namespace tuka::dev
