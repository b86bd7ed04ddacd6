/*
 * Backs a microblog friend list. datasource_ holds friend values and selectedData_ the chosen
 * names. Each row shows chosen or not from that set, a tap toggles the name, and
 * getShareToUsersText turns the choices into mention text in list order.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKWeiboTbContactViewController.h"

#include "Classes/MoreModules/ShareToFriendModule/TKWeiboContactCell.h"

std::shared_ptr<TKWeiboTbContactViewController> TKWeiboTbContactViewController::create() {
    return std::make_shared<TKWeiboTbContactViewController>(Passkey{});
}

std::optional<std::string> TKWeiboTbContactViewController::friendName(const plat::Value& data) {
    // Gives no name for a non-object value or a missing, non-string or empty "name"; such rows
    // cannot be chosen.
    if (!data.is_object()) return std::nullopt;
    auto name = data.find("name");
    if (name == data.end() || !name->is_string() || name->get<std::string>().empty()) return std::nullopt;
    return name->get<std::string>();
}

std::string TKWeiboTbContactViewController::getShareToUsersText() const {
    std::string text;
    if (!datasource_.is_array()) return text;
    // For the friends A, B and C with A and C chosen this gives "@A @C ". A chosen name that
    // appears twice is mentioned twice.
    for (const auto& data : datasource_)
        if (auto name = friendName(data); name && selectedData_.count(*name)) text += "@" + *name + " ";
    return text;
}

int TKWeiboTbContactViewController::tableViewNumberOfRowsInSection(plat::TableView&, int) {
    return datasource_.is_array() ? static_cast<int>(datasource_.size()) : 0;
}

plat::TableViewCellPtr TKWeiboTbContactViewController::tableViewCellForRow(plat::TableView& table,
                                                                          const plat::IndexPath& indexPath) {
    // Row 0 has its own identifier because only it gets the top line.
    const std::string identifier = indexPath.row == 0 ? "Cell0" : "Cell";
    // A dequeued cell of any other type counts as none, and a new one is made.
    auto cell = std::dynamic_pointer_cast<TKWeiboContactCell>(table.dequeueReusableCell(identifier));
    if (!cell) cell = TKWeiboContactCell::create(plat::TableViewCellStyle::Default, identifier);
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row outside the data returns an unfilled cell.
    if (indexPath.row < 0 || !datasource_.is_array() || row >= datasource_.size()) return cell;
    const plat::Value& data = datasource_[row];
    cell->loadContent(data);
    const auto name = friendName(data);
    // Only none or chosen is set here; this list never shows the invited mark.
    cell->setShareStatus(name && selectedData_.count(*name) ? TKWeiboContactCell::kShareSelected
                                                            : TKWeiboContactCell::kShareNone);
    cell->setTypeOfWeiBo(typeOfWeiBo_);
    cell->setIndexPath(indexPath);
    return cell;
}

void TKWeiboTbContactViewController::tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.row < 0 || !datasource_.is_array() || row >= datasource_.size()) return;
    const auto name = friendName(datasource_[row]);
    if (!name) return;
    // Tapping again removes the name, so each tap toggles the row.
    const bool chosen = selectedData_.count(*name) == 0;
    if (chosen) selectedData_.insert(*name);
    else selectedData_.erase(*name);
    // Friends of the same name are chosen together.
    table.reloadData();
}
