#include "Operations.h"

namespace tuka::dev {

void addPaymentOperations(OperationTable& table) {
    (void)table;
}

}  // namespace tuka::dev
