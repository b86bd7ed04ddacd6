#pragma once
// One phone number of an address-book contact, with the contact's cleaned name and picture.
// The picture stays as the book's encoded bytes (shared by the contact's numbers); it is decoded
// only for a row on screen, at the size drawn, through the picture cache; a picture that does
// not decode goes to the tally of the book it came from.
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/PictureRefusals.h"

class TKAdrPerson {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using PictureBytes = std::shared_ptr<const plat::Data>;

    using Refusals = std::shared_ptr<plat::PictureRefusals>;

    TKAdrPerson(Passkey, std::string name, std::string phoneNums, PictureBytes headImageData, Refusals refusals)
        : name_(std::move(name)), phoneNums_(std::move(phoneNums)), headImageData_(std::move(headImageData)),
          refusals_(std::move(refusals)) {}
    static std::shared_ptr<TKAdrPerson> create(std::string name, std::string phoneNums, PictureBytes headImageData = {},
                                               Refusals refusals = {});

    const std::string& name() const { return name_; }
    const std::string& phoneNums() const { return phoneNums_; }
    const PictureBytes& headImageData() const { return headImageData_; }
    const Refusals& pictureRefusals() const { return refusals_; }
    // The contact's picture drawn at points x scale pixels; null when there is none (or its
    // bytes hold no picture).
    plat::ImagePtr headImage(plat::Size points, float scale) const;

private:
    std::string name_;
    std::string phoneNums_;
    PictureBytes headImageData_;
    Refusals refusals_;
};

using TKAdrPersonPtr = std::shared_ptr<TKAdrPerson>;
