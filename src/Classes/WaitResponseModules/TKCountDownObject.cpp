/*
 * Counters are made only here, because the constructor needs the private Passkey.
 */
#include "Classes/WaitResponseModules/TKCountDownObject.h"

std::shared_ptr<TKCountDownObject> TKCountDownObject::countDownObjectWithMaxCount(std::int32_t maxCount) {
    return std::make_shared<TKCountDownObject>(Passkey{}, maxCount);
}
