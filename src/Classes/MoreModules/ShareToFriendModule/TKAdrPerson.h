#pragma once
// One phone number of an address-book contact, with the contact's cleaned name and picture.
#include <memory>
#include <string>

#include "platform/ui/Image.h"

class TKAdrPerson {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    TKAdrPerson(Passkey, std::string name, std::string phoneNums, plat::ImagePtr headImage)
        : name_(std::move(name)), phoneNums_(std::move(phoneNums)), headImage_(std::move(headImage)) {}
    static std::shared_ptr<TKAdrPerson> create(std::string name, std::string phoneNums, plat::ImagePtr headImage = {});

    const std::string& name() const { return name_; }
    const std::string& phoneNums() const { return phoneNums_; }
    const plat::ImagePtr& headImage() const { return headImage_; }

private:
    std::string name_;
    std::string phoneNums_;
    plat::ImagePtr headImage_;
};

using TKAdrPersonPtr = std::shared_ptr<TKAdrPerson>;
