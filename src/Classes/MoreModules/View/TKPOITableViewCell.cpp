/*
 * Fills and styles one subtitle-style row of the address picker. create gives it a white
 * background, two grey text colours and grey selection. setModel or setGeoCodingModel then puts a
 * name over an address. A typed-text entry shows either its plain name (history) or an offer
 * sentence built from getTargetText, which reads the type the picker stored through
 * setPoiViewType. Highlighting swaps the background, and layout pins both labels to one fixed left
 * edge.
 */
#include "Classes/MoreModules/View/TKPOITableViewCell.h"

namespace {
const plat::Color kHighlightedColor = plat::Color::rgb(0xF6, 0xF8, 0xF8);
constexpr float kLabelLeft = 15;
}  // namespace

std::shared_ptr<TKPOITableViewCell> TKPOITableViewCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<TKPOITableViewCell>(Passkey{}, reuseIdentifier);
    cell->setBackgroundColor(plat::Color::white());
    cell->textLabel()->setTextColor(plat::Color::rgb(0x88, 0x88, 0x88));
    cell->detailTextLabel()->setTextColor(plat::Color::rgb(0xB3, 0xB3, 0xB3));
    cell->setSelectionStyle(plat::TableViewCellSelectionStyle::Gray);
    return cell;
}

TKPOITableViewCell::TKPOITableViewCell(Passkey, const std::string& reuseIdentifier)
    : plat::TableViewCell(Key{}, plat::TableViewCellStyle::Subtitle, reuseIdentifier) {}

void TKPOITableViewCell::setModel(const std::shared_ptr<TKAddrRecommendModel>& model, bool /*showTag*/,
                                  bool isHistory) {
    if (model) {
        if (model->addrRecommendSource() != TKAddrSourceTypedText) {
            textLabel()->setText(model->name());
            detailTextLabel()->setText(model->address());
        } else {
            // A typed-text entry has no address line; emptying the detail label keeps a reused
            // cell from showing an address left over from its last row.
            detailTextLabel()->setText(std::string());
            const std::string name = model->name().value_or("(null)");
            if (isHistory) {
                textLabel()->setText(model->name());
            } else {
                // The offer names the target by the stored picker type: with poiViewType_ 1 and
                // the name "abc" the row reads 将"abc"设置为终点.
                textLabel()->setText("将\"" + name + "\"设置为" + getTargetText());
            }
        }
    }
    // Runs on every call, a null model included, so a reused cell never keeps an accessory view.
    setAccessoryView(nullptr);
}

void TKPOITableViewCell::setGeoCodingModel(const std::shared_ptr<TKGeoCodingModel>& model) {
    if (!model) return;
    textLabel()->setText(model->displayname());
    detailTextLabel()->setText(model->address());
}

std::string TKPOITableViewCell::getTargetText() const {
    switch (poiViewType_) {
        case 0:
        case 5:
        case 6:
            return "起点";
        case 1:
        case 2:
            return "终点";
        case 3:
            return "家";
        case 4:
            return "公司";
        default:
            return "";
    }
}

void TKPOITableViewCell::setHighlighted(bool highlighted, bool animated) {
    plat::TableViewCell::setHighlighted(highlighted, animated);
    // The base call runs first, so this colour wins over what the highlight painted; releasing the
    // highlight paints white again.
    setBackgroundColor(highlighted ? kHighlightedColor : plat::Color::white());
}

void TKPOITableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    for (const auto& label : {textLabel(), detailTextLabel()}) {
        plat::Rect frame = label->frame();
        // Widening by the amount of the shift keeps the right edge where the base layout put it: a
        // label at x 60 with width 200 becomes x 15 with width 245.
        frame.size.width += frame.x() - kLabelLeft;
        frame.origin.x = kLabelLeft;
        label->setFrame(frame);
    }
}
