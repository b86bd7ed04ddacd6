/*
 * Builds the controller's view as a table the size of the current screen that resizes with its
 * parent. The controller itself is the table's data source and delegate, and tableView casts the
 * view back to a table.
 */
#include "platform/ui/TableViewController.h"

#include "platform/foundation/Device.h"

namespace plat {

std::shared_ptr<TableView> TableViewController::tableView() { return std::dynamic_pointer_cast<TableView>(view()); }

void TableViewController::loadView() {
    auto table = TableView::create({0, 0, static_cast<float>(Device::current().screenWidth()),
                                    static_cast<float>(Device::current().screenHeight())},
                                   style_);
    table->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    // shared_from_this requires a shared_ptr to own the controller by the time loadView runs.
    auto self = shared_from_this();
    table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(self));
    table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(self));
    setView(table);
}

}  // namespace plat
