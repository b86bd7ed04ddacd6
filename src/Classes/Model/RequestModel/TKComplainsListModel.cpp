/*
 * Fills the complaint list with four fixed entries, ids 0 to 3, after the base fake-data step.
 */
#include "Classes/Model/RequestModel/TKComplainsListModel.h"

bool TKComplainsListModel::requestFakeData() {
    TKRequestModel::requestFakeData();
    // These are appended to what the list already holds, so each call adds four more.
    list().push_back(TKIDDescriptionModel::parseDataWithID(0, "司机态度不好"));
    list().push_back(TKIDDescriptionModel::parseDataWithID(1, "司机绕路"));
    list().push_back(TKIDDescriptionModel::parseDataWithID(2, "司机多收钱"));
    list().push_back(TKIDDescriptionModel::parseDataWithID(3, "司机骂人"));
    return true;
}
