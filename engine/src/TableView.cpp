/*
 * Shows a long list while keeping only the cells in view as nodes. A reload asks the data source
 * for the count and sizes and builds running sums of them; each refresh then uses binary search to
 * find the visible range, recycles cells outside it and asks the source for the missing ones.
 * Recycled cells wait in a pool, from which the source can take them again. The building_ flag
 * blocks re-entry while cells are being placed, and a reload asked for meanwhile is noted and run
 * afterwards.
 */
#include "engine/TableView.h"

#include <algorithm>
#include <cmath>

#include "engine/Services.h"

namespace engine {

namespace {

constexpr const char* kTag = "table";
// No screen lists more; a data source that claims more has gone wrong, and the sizes alone would
// take the memory away.
constexpr std::size_t kMaxCells = 1u << 20;

// Turns negative, infinite and NaN sizes into 0, so the running sums never decrease, which the
// binary searches in visibleRange depend on.
float side(float v) {
    return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}

}  // namespace

bool TableCell::init() {
    setAnchorPoint(Vec2(0.0f, 0.0f));
    return true;
}

TableView* TableView::create(TableDataSource* source, const Size& viewSize) {
    return createAutoreleased<TableView>(source, viewSize);
}

bool TableView::init(TableDataSource* source, const Size& viewSize) {
    if (!ScrollView::init(viewSize, nullptr)) {
        return false;
    }
    setDirection(Direction::Vertical);
    source_ = source;
    return true;
}

TableDelegate* TableView::getTableDelegate() const {
    // Null when the delegate is unset or is not a table delegate, so callers must check.
    return dynamic_cast<TableDelegate*>(getDelegate());
}

// ---- layout -----------------------------------------------------------------------------------

void TableView::reloadData() {
    if (building_) {
        reloadAsked_ = true;
        return;
    }
    // Delegate and source callbacks may drop the last outside reference to the table, so it holds
    // itself until the end.
    RefPtr<TableView> keep(this);
    // A copy, because recycle erases from inView_ during the loop.
    const RefVector<TableCell> shown = inView_;
    for (TableCell* cell : shown) {
        recycle(cell);
    }
    sizes_.clear();
    // Holds one entry more than sizes_: heights 40, 60 and 50 give 0, 40, 100 and 150. Cell i runs
    // from starts_[i] to starts_[i + 1], and the last entry is the total.
    starts_.assign(1, 0.0f);
    // Direction and fill order are copied here, so cellRect and visibleRange keep matching the
    // sums built below until the next reload.
    layoutVertical_ = vertical();
    layoutTopDown_ = fillOrder_ == FillOrder::TopDown;
    if (source_ != nullptr) {
        std::size_t count = source_->cellCount(*this);
        if (count > kMaxCells) {
            logWith(LogLevel::Error, kTag, "table view: %zu cells asked for; showing the first %zu",
                    count, kMaxCells);
            count = kMaxCells;
        }
        sizes_.reserve(count);
        starts_.reserve(count + 1);
        for (std::size_t i = 0; i < count; ++i) {
            const Size asked = source_->cellSize(*this, i);
            const Size size(side(asked.width), side(asked.height));
            sizes_.push_back(size);
            starts_.push_back(starts_.back() + (layoutVertical_ ? size.height : size.width));
        }
    }
    const float total = starts_.back();
    const Size view = getViewSize();
    setContainerSize(layoutVertical_ ? Size(view.width, total) : Size(total, view.height));
    Vec2 start(0.0f, 0.0f);
    if (layoutVertical_) {
        start.y = layoutTopDown_ ? getMinOffset().y : getMaxOffset().y;
    }
    // The move to the start would build the cells in view from its scroll notice; held back so
    // that they are built once, below, and a data source that fails is asked (and logged) once.
    building_ = true;
    setContentOffset(start);
    building_ = false;
    refreshCells();
}

Rect TableView::cellRect(std::size_t index) const {
    if (index >= sizes_.size()) {
        return Rect();
    }
    const Size& size = sizes_[index];
    if (!layoutVertical_) {
        return Rect(starts_[index], 0.0f, size.width, size.height);
    }
    // y grows upwards, so a top-down list counts back from the total. With heights 40, 60 and 50,
    // cell 0 sits at 150 - 40 = 110 and cell 2 at 0; filled from the bottom, cell 1 sits at 40.
    const float y = layoutTopDown_ ? starts_.back() - starts_[index + 1] : starts_[index];
    return Rect(0.0f, y, size.width, size.height);
}

void TableView::visibleRange(std::size_t& first, std::size_t& last) const {
    first = last = 0;
    if (sizes_.empty()) {
        return;
    }
    // The view's rectangle in the container's space.
    const float zoom = getZoomScale();
    const Vec2 offset = getContentOffset();
    const Size view = getViewSize();
    const float lowX = -offset.x / zoom;
    const float highX = (view.width - offset.x) / zoom;
    const float lowY = -offset.y / zoom;
    const float highY = (view.height - offset.y) / zoom;
    // The same along the fill direction, measured from where cell 0 starts.
    float from = lowX;
    float to = highX;
    if (layoutVertical_) {
        // For a total of 1000 with lowY 700 and highY 900, a top-down list gets from = 100 and to
        // = 300; the ends swap because the upper edge is nearer to cell 0.
        const float total = starts_.back();
        from = layoutTopDown_ ? total - highY : lowY;
        to = layoutTopDown_ ? total - lowY : highY;
    }
    // Cells that end after `from` and start before `to`.
    first = static_cast<std::size_t>(std::upper_bound(starts_.begin() + 1, starts_.end(), from) -
                                     (starts_.begin() + 1));
    // The range excludes last. With from = 100, to = 300 and cells 50 high, the first end beyond
    // 100 is 150, so first is 2; the first start not below 300 belongs to cell 6, so cells 2 to 5
    // are in view.
    last = static_cast<std::size_t>(std::lower_bound(starts_.begin(), starts_.end() - 1, to) -
                                    starts_.begin());
    // An empty view over zero-sized cells can cause this: with two such cells and both limits at
    // 0, first is 2 and last is 0.
    if (last < first) {
        last = first;
    }
}

void TableView::onScrolled() {
    refreshCells();
}

void TableView::refreshCells() {
    if (source_ == nullptr || building_) {
        return;
    }
    RefPtr<TableView> keep(this);
    building_ = true;
    std::size_t first = 0;
    std::size_t last = 0;
    visibleRange(first, last);
    const RefVector<TableCell> shown = inView_;
    // Recycling comes before placing, so cells that leave the view can be reused at once for those
    // that enter.
    for (TableCell* cell : shown) {
        if (cell->getIndex() < first || cell->getIndex() >= last) {
            recycle(cell);
        }
    }
    for (std::size_t i = first; i < last; ++i) {
        if (cellAtIndex(i) == nullptr) {
            placeCell(i);
        }
    }
    building_ = false;
    if (reloadAsked_) {
        // Both flags are cleared before the reload: with building_ set it would only be postponed
        // again, and with reloadAsked_ set the refresh inside it would start another.
        reloadAsked_ = false;
        reloadData();
    }
}

void TableView::placeCell(std::size_t index) {
    TableCell* cell = source_->cellAt(*this, index);
    if (cell == nullptr) {
        logWith(LogLevel::Warning, kTag, "table view: no cell for index %zu", index);
        return;
    }
    // A cell that still has a parent is in use elsewhere, so it is refused and the index stays
    // empty for now.
    if (cell->getParent() != nullptr) {
        logWith(LogLevel::Warning, kTag, "table view: the cell for index %zu is already placed",
                index);
        return;
    }
    cell->setIndex(index);
    cell->setAnchorPoint(Vec2(0.0f, 0.0f));
    cell->setPosition(cellRect(index).origin);
    getContainer()->addChild(cell);
    // Finds the place that keeps inView_ sorted by index, also when scrolling back brings in lower
    // indices. cellsInView returns that order.
    std::size_t at = 0;
    while (at < inView_.size() && inView_.at(at)->getIndex() < index) {
        ++at;
    }
    inView_.insert(at, cell);
}

void TableView::recycle(TableCell* cell) {
    // The list and the parent may hold the only references, and both let go before the pool takes
    // one.
    RefPtr<TableCell> keep(cell);
    inView_.eraseObject(cell);
    // Without clean-up: the cell's children keep their listeners and actions for its next use.
    if (cell->getParent() != nullptr) {
        cell->getParent()->removeChild(cell, false);
    }
    cell->setIndex(TableCell::kNoIndex);
    pool_.pushBack(cell);
    if (TableDelegate* delegate = getTableDelegate()) {
        delegate->cellRecycled(*this, *cell);
    }
}

TableCell* TableView::dequeueCell() {
    if (pool_.empty()) {
        return nullptr;
    }
    TableCell* cell = pool_.at(0);
    // Handed out autoreleased: whoever takes it retains it by adding it.
    cell->retain();
    cell->autorelease();
    // Must follow the retain above, as the pool's reference may be the last. Cells are taken from
    // the front and returned at the back, so the longest unused goes first.
    pool_.erase(0);
    return cell;
}

TableCell* TableView::cellAtIndex(std::size_t index) const {
    for (TableCell* cell : inView_) {
        if (cell->getIndex() == index) {
            return cell;
        }
    }
    return nullptr;
}

std::vector<TableCell*> TableView::cellsInView() const {
    return std::vector<TableCell*>(inView_.begin(), inView_.end());
}

void TableView::updateCellAtIndex(std::size_t index) {
    if (source_ == nullptr || index >= sizes_.size() || building_) {
        return;
    }
    RefPtr<TableView> keep(this);
    if (TableCell* old = cellAtIndex(index)) {
        // Recycled before the source is asked, so the same cell can be handed back with new
        // content. Its size stays that of the last reload.
        recycle(old);
    }
    std::size_t first = 0;
    std::size_t last = 0;
    visibleRange(first, last);
    if (index >= first && index < last) {
        building_ = true;
        placeCell(index);
        building_ = false;
        if (reloadAsked_) {
            reloadAsked_ = false;
            reloadData();
        }
    }
}

// ---- taps -------------------------------------------------------------------------------------

void TableView::onTapped(const Vec2& inView) {
    TableDelegate* delegate = getTableDelegate();
    if (delegate == nullptr) {
        return;
    }
    // In container space scrolling and zoom are already accounted for, so the point compares
    // directly with cellRect.
    const Vec2 local = getContainer()->convertToNodeSpace(convertToWorldSpace(inView));
    for (TableCell* cell : inView_) {
        if (cellRect(cell->getIndex()).containsPoint(local)) {
            // The handler may reload the table, which recycles this cell and changes inView_. The
            // reference keeps the cell alive, and returning right after the call leaves the
            // changed list untouched.
            RefPtr<TableCell> keep(cell);
            delegate->cellTouched(*this, *cell);
            return;
        }
    }
}

}  // namespace engine
