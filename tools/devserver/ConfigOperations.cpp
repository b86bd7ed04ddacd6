#include "Operations.h"

namespace tuka::dev {

void addConfigOperations(OperationTable& table) {
    // The whole configuration every time, whatever version the client already holds.
    table["p_getconfig"] = {Base::Api, Verb::Get, [](Call& call) {
        nlohmann::json reply = call.world.config.is_object() ? call.world.config
                                                             : nlohmann::json::object();
        reply.update(envelope());
        return reply;
    }};
}

}  // namespace tuka::dev
