#pragma once
// A controller whose view is a table as large as the screen, with the controller as the table's
// data source and delegate. Subclasses answer the rows; by default the table is empty.
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace plat {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain) : style_(style) {}
    const char* className() const override { return "TableViewController"; }

    // The table (loads the view).
    std::shared_ptr<TableView> tableView();
    void loadView() override;

    int tableViewNumberOfRowsInSection(TableView&, int) override { return 0; }
    TableViewCellPtr tableViewCellForRow(TableView&, const IndexPath&) override { return nullptr; }

private:
    TableViewStyle style_;
};

}  // namespace plat
