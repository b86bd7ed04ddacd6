#pragma once
// One row of a table. Its own subviews go into the content view; the style decides where the
// text label, the detail label and the image view sit. A cell with a reuse identifier goes
// back to its table's pool when its row leaves the screen and is handed out again by
// dequeueReusableCell (prepareForReuse runs first). Selected or highlighted, a cell with a
// selection style shows its selected background view (or a grey fill) and highlights the
// labels and image views of its content.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace plat {

enum class TableViewCellStyle { Default, Value1, Subtitle };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };

class TableViewCell : public View {
public:
    static std::shared_ptr<TableViewCell> create(TableViewCellStyle style = TableViewCellStyle::Default,
                                                 std::string reuseIdentifier = {});
    explicit TableViewCell(Key, TableViewCellStyle style = TableViewCellStyle::Default,
                           std::string reuseIdentifier = {});
    const char* className() const override { return "TableViewCell"; }

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    virtual void prepareForReuse() {}

    ViewPtr contentView() const { return contentView_; }
    // Made on first use.
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<Label> detailTextLabel();  // null in the default style
    std::shared_ptr<ImageView> imageView();
    ViewPtr accessoryView() const { return accessoryView_; }
    void setAccessoryView(ViewPtr v);
    ViewPtr backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr v);
    ViewPtr selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(ViewPtr v);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated);

    void layoutSubviews() override;
    void didMoveToSuperview() override { ensureParts(); }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    friend class TableView;
    void ensureParts();
    void showsSelection();
    void setSeparator(bool shown, float leftInset, Color color);

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    ViewPtr contentView_, accessoryView_, backgroundView_, selectedBackgroundView_, separator_;
    std::shared_ptr<Label> textLabel_, detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    bool selected_ = false, highlighted_ = false;
    float separatorInset_ = 15;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace plat
