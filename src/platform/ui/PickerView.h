#pragma once
// Spinning wheels (components) of rows, each row a title or a view from the delegate. Every
// component has a selected row, the one in the middle; it survives a reload (kept within the
// new rows) and is -1 only while the component has no rows. Turning a wheel (spin, a tap on a
// row above or below the middle, a drag over the wheel) selects a row and tells the delegate;
// selectRow from code tells nobody.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace plat {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView&) = 0;
    virtual int pickerViewNumberOfRowsInComponent(PickerView&, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::optional<std::string> pickerViewTitleForRow(PickerView&, int /*row*/, int /*component*/) {
        return std::nullopt;
    }
    // A view for the row instead of a title (null: use the title).
    virtual ViewPtr pickerViewViewForRow(PickerView&, int /*row*/, int /*component*/, ViewPtr /*reusing*/) {
        return nullptr;
    }
    virtual std::optional<float> pickerViewWidthForComponent(PickerView&, int /*component*/) { return std::nullopt; }
    virtual std::optional<float> pickerViewRowHeightForComponent(PickerView&, int /*component*/) {
        return std::nullopt;
    }
    virtual void pickerViewDidSelectRow(PickerView&, int /*row*/, int /*component*/) {}
};

class PickerView : public View {
public:
    static constexpr float kRowHeight = 32;

    static std::shared_ptr<PickerView> create(const Rect& frame = {});
    explicit PickerView(Key, const Rect& frame = {});
    const char* className() const override { return "PickerView"; }

    std::weak_ptr<PickerViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<PickerViewDataSource> d);
    std::weak_ptr<PickerViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<PickerViewDelegate> d);
    bool showsSelectionIndicator() const { return showsIndicator_; }
    void setShowsSelectionIndicator(bool s);

    int numberOfComponents();
    int numberOfRowsInComponent(int component);
    void reloadAllComponents();
    void reloadComponent(int component);
    void selectRow(int row, int component, bool animated);
    int selectedRowInComponent(int component);
    // The user turns a wheel to the row: it is selected and the delegate hears it.
    void spin(int component, int row);
    // The mouse wheel over a point (bounds coordinates) turns the wheel there by `rows`
    // (positive: further down the list), one row a notch, as far as the rows go; answers
    // whether a wheel was there.
    bool turnWheelAt(Point p, int rows);

    // What a row shows: its title ("" when it has a view or none), and its view while the row
    // is on screen (title rows are labels).
    std::string titleForRow(int row, int component);
    ViewPtr viewForRow(int row, int component);
    // The wheel of a component, in bounds coordinates.
    Rect componentRect(int component);
    float rowHeightForComponent(int component);

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet&, const Event&) override { touchStart_.reset(); }

private:
    struct Wheel {
        int rows = 0, selected = -1;
        ViewPtr column;                              // clips the rows
        std::vector<std::pair<int, ViewPtr>> shown;  // row, its view
    };
    void ensureLoaded();
    void load(int component);
    int componentAt(Point p);

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    std::vector<Wheel> wheels_;
    bool loaded_ = false, showsIndicator_ = false;
    std::optional<Point> touchStart_;
};

using PickerViewPtr = std::shared_ptr<PickerView>;

}  // namespace plat
