/*
 * Reads a passenger comment's four keys as raw text from a reply object. description prints the
 * class name and the object through objectText.
 */
#include "Classes/Model/NodeModel/TKCommentModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/Base/TKModelCoding.h"

// Returns nullptr for a non-object; any missing key is left to rawText.
std::shared_ptr<TKCommentModel> TKCommentModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKCommentModel>();
    m->passenger_phone_ = tkmodel::rawText(json, "passenger_phone");
    m->comment_level_ = tkmodel::rawText(json, "comment_level");
    m->comment_time_ = tkmodel::rawText(json, "comment_time");
    m->comment_txt_ = tkmodel::rawText(json, "comment_txt");
    return m;
}

std::string TKCommentModel::description() const { return tkmodel::objectText(className(), this); }
