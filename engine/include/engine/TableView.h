#pragma once
// A table view: a scroll view whose content is a column (or a row) of cells that a data source
// builds on demand.
//
// Only the cells that overlap the view exist in the container; a cell that scrolls out of it
// goes to the view's reuse pool, and the data source, asked for the cell of an index, takes one
// back with dequeueCell() before it makes a new one. So a long list costs only the cells on
// screen, and a cell handed out again still holds what it showed last (the data source empties
// or refills it).
//
// Layout: cells follow each other along the scrolling direction without gaps, each as large as
// the data source says. Vertically, with the top-down fill order (the default), cell 0 is at the
// top of the content and reloadData shows the top; bottom-up puts cell 0 at the bottom and shows
// the bottom. Horizontally, cell 0 is at the left. The container's size follows the cells: the
// sum of the cell sizes along the direction, and the view's size across it.
//
// Taps: a touch that ends where it began (within the drag threshold) on a cell tells the
// delegate which cell was touched.
//
// The data source and the delegate are not owned; they must outlive the view or be cleared. The
// data source may call dequeueCell() and reloadData() from its callbacks; a reload asked for
// while the view is building cells runs once that is done.

#include <cstddef>
#include <vector>

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/ScrollView.h"
#include "engine/Types.h"

namespace engine {

class TableView;

// One row (or column) of a table. Anchored at its bottom-left corner; the view places it.
class TableCell : public Node {
  public:
    static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

    static TableCell* create() { return createAutoreleased<TableCell>(); }
    bool init() override;

    // The index the cell shows now; kNoIndex while it rests in the reuse pool.
    std::size_t getIndex() const { return index_; }
    void setIndex(std::size_t index) { index_ = index; }

    TableCell() = default;

  protected:
    ~TableCell() override = default;

  private:
    std::size_t index_ = kNoIndex;
};

class TableDataSource {
  public:
    virtual ~TableDataSource() = default;
    virtual std::size_t cellCount(TableView& table) = 0;
    // The size of cell `index`; sides that are negative or not finite count as 0.
    virtual Size cellSize(TableView& table, std::size_t index) = 0;
    // The cell that shows `index`: one from table.dequeueCell() or a new one. It must have no
    // parent; nullptr (or a cell that is already placed) leaves the place empty, logged.
    virtual TableCell* cellAt(TableView& table, std::size_t index) = 0;
};

class TableDelegate : public ScrollViewDelegate {
  public:
    // A tap on a cell.
    virtual void cellTouched(TableView&, TableCell&) {}
    // A cell left the view and went to the reuse pool.
    virtual void cellRecycled(TableView&, TableCell&) {}
};

class TableView : public ScrollView {
  public:
    enum class FillOrder { TopDown, BottomUp };

    // A vertical table; call reloadData() to build its cells. nullptr (logged) when the view
    // size is no size.
    static TableView* create(TableDataSource* source, const Size& viewSize);
    using ScrollView::init;
    bool init(TableDataSource* source, const Size& viewSize);

    void setDataSource(TableDataSource* source) { source_ = source; }
    TableDataSource* getDataSource() const { return source_; }
    // The delegate hears of scrolling (as a scroll-view delegate) and of cells.
    void setDelegate(TableDelegate* delegate) { ScrollView::setDelegate(delegate); }
    TableDelegate* getTableDelegate() const;

    // Top-down by default; takes effect at the next reloadData().
    void setFillOrder(FillOrder order) { fillOrder_ = order; }
    FillOrder getFillOrder() const { return fillOrder_; }

    // Asks the data source again for the number and sizes of the cells, sends every cell to
    // the reuse pool, shows the start of the list (see the top) and builds the cells in view.
    void reloadData();
    // A cell from the reuse pool (autoreleased, no parent), or nullptr when the pool is empty.
    TableCell* dequeueCell();
    // The cell in the container for `index`, or nullptr when that cell is not in view.
    TableCell* cellAtIndex(std::size_t index) const;
    // Builds cell `index` again (when it is in view).
    void updateCellAtIndex(std::size_t index);

    // How many cells the data source gave at the last reload.
    std::size_t getCellCount() const { return sizes_.size(); }
    // The cells in the container, in index order.
    std::vector<TableCell*> cellsInView() const;
    std::size_t reusePoolSize() const { return pool_.size(); }
    // Where cell `index` lies in the container (zero rectangle for an index out of range).
    Rect cellRect(std::size_t index) const;

    TableView() = default;

  protected:
    ~TableView() override = default;
    void onScrolled() override;
    void onTapped(const Vec2& inView) override;

  private:
    bool vertical() const { return getDirection() != Direction::Horizontal; }
    // Which cells overlap the view now: [first, last), empty when first == last.
    void visibleRange(std::size_t& first, std::size_t& last) const;
    // Recycles the cells that left the view and builds those that came in.
    void refreshCells();
    void recycle(TableCell* cell);
    void placeCell(std::size_t index);

    TableDataSource* source_ = nullptr;
    FillOrder fillOrder_ = FillOrder::TopDown;
    // How the last reload laid the cells out.
    bool layoutVertical_ = true;
    bool layoutTopDown_ = true;
    std::vector<Size> sizes_;      // per cell, as of the last reload
    std::vector<float> starts_;    // along the direction, from the fill start; one more than cells
    RefVector<TableCell> inView_;  // in the container, in index order
    RefVector<TableCell> pool_;    // recycled, waiting to be dequeued
    bool building_ = false;        // inside refreshCells
    bool reloadAsked_ = false;     // reloadData called while building
};

}  // namespace engine
