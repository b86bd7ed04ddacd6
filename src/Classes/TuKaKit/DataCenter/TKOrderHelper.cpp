#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"

#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/UserDefaults.h"

void TKOrderHelper::removeCrashOrder() {
    OVLoger::GetInstance()->addLog(std::string("removeCrashOrder"), __FILE__, __func__, __LINE__, 0, true);
    auto& defaults = plat::UserDefaults::standard();
    defaults.setInteger("TK_kCrashSign", 0);
    defaults.synchronize();
}
