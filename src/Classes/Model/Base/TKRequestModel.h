#pragma once
// Base of every reply model: the "errno"/"errmsg" envelope. Reading it is also where an
// invalid token (errno 101) is noticed and announced.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"

class TKRequestModel {
public:
    TKRequestModel() = default;
    virtual ~TKRequestModel() = default;

    // Always a model of exactly this class; a reply that is not an object gives code -1.
    static std::shared_ptr<TKRequestModel> parseDataFromJson(const plat::Value& json);

    // Reads the envelope (and runs the errno 101 effects). Subclasses call it first.
    TKRequestModel& initDataFromJson(const plat::Value& json);

    bool isValid() const { return errorCode_ == 0; }
    virtual std::string description() const;
    virtual bool requestFakeData();
    // The class name as the logs show it; every reply model overrides it.
    virtual std::string className() const { return "TKRequestModel"; }

    int errorCode() const { return errorCode_; }
    void setErrorCode(int v) { errorCode_ = v; }
    const std::optional<std::string>& errorMsg() const { return errorMsg_; }
    void setErrorMsg(std::optional<std::string> v) { errorMsg_ = std::move(v); }
    const std::optional<plat::Date>& updateDateTime() const { return updateDateTime_; }
    void setUpdateDateTime(std::optional<plat::Date> v) { updateDateTime_ = v; }

private:
    int errorCode_ = 0;
    std::optional<std::string> errorMsg_;
    std::optional<plat::Date> updateDateTime_;
};

// A reply that carries a list; the subclass fills it with its own item models.
template <typename Item>
class TKRequestListModel : public TKRequestModel {
public:
    std::vector<std::shared_ptr<Item>>& list() { return list_; }
    const std::vector<std::shared_ptr<Item>>& list() const { return list_; }
    void setList(std::vector<std::shared_ptr<Item>> v) { list_ = std::move(v); }

    // As the base, then an empty list for the subclass to fill.
    TKRequestListModel& initDataFromJson(const plat::Value& json) {
        TKRequestModel::initDataFromJson(json);
        list_.clear();
        return *this;
    }

private:
    std::vector<std::shared_ptr<Item>> list_;
};
