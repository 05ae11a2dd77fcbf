/*
 * Shows a ClientDataSet in a table with sortable titles, a record indicator, in-cell editors and a
 * footer row. DataGrid joins a DataGridModel, a DataGridView and a DataGridFooter; the headers and
 * the delegate ask the grid or its model for marks, columns and ticks as they paint. The current
 * record is kept in step both ways: syncCurrentFromDataSet moves the view, syncDataSetFromView
 * moves the data set, and m_syncing stops one from setting off the other. Columns are addressed by
 * logical index, while displayOrder and visibleColumns give the order on screen.
 */
#include "platform/ui/DataGrid.h"

#include "platform/ui/GridFind.h"
#include "platform/ui/ModalRun.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

namespace zd {

namespace {

// Shared by IndicatorHeader, which draws the marker within this strip, and updateIndicatorWidth,
// which leaves room for it beside the numbers.
constexpr int kMarkerWidth = 10;

// Fits the triangle to the smaller side of the box and centres it: a box 8 wide and 12 high gives
// a height of 4 and a base of 4.8.
void drawTriangle(QPainter& p, const QRectF& box, bool pointsUp, const QColor& color)
{
    QPainterPath path;
    const qreal cx = box.center().x();
    const qreal h = qMin(box.height(), box.width()) * 0.5;
    const qreal top = box.center().y() - h / 2;
    if (pointsUp) {
        path.moveTo(cx, top);
        path.lineTo(cx + h * 0.6, top + h);
        path.lineTo(cx - h * 0.6, top + h);
    } else {
        path.moveTo(cx - h * 0.6, top);
        path.lineTo(cx + h * 0.6, top);
        path.lineTo(cx, top + h);
    }
    path.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, color);
    p.restore();
}

// Titles as buttons, with the sort mark at the right.
class TitleHeader : public QHeaderView
{
public:
    TitleHeader(DataGrid* grid) : QHeaderView(Qt::Horizontal), m_grid(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // The base class may change the painter's pen, font or clip; restoring gives the mark a
        // known state.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        const SortMarker m = m_grid->sortMarker(logicalIndex);
        if (m == SortMarker::None)
            return;
        // The box is 8 pixels wide and ends 3 short of the section's right edge.
        const QRectF box(rect.right() - 11, rect.top() + 3, 8, rect.height() - 6);
        drawTriangle(*painter, box, m == SortMarker::Ascending, palette().color(QPalette::WindowText));
    }

private:
    DataGrid* m_grid;
};

// The indicator column: the record number, and the row marker on the current record.
class IndicatorHeader : public QHeaderView
{
public:
    IndicatorHeader() : QHeaderView(Qt::Vertical) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        // CurrentRowRole is true for the row that gets the marker; other rows end here with just
        // their number.
        if (!model() ||
            !model()->headerData(logicalIndex, Qt::Vertical, DataGridModel::CurrentRowRole).toBool())
            return;
        const QRectF box(rect.left() + 1, rect.top(), kMarkerWidth - 2, rect.height());
        const auto* gm = qobject_cast<const DataGridModel*>(model());
        const ClientDataSet* ds = gm ? gm->dataSet() : nullptr;
        const QColor color = palette().color(QPalette::WindowText);
        // A record being inserted shows a star, one being edited an I-beam, and otherwise a
        // triangle points at the row. With another kind of model, ds is null and the triangle is
        // drawn.
        if (ds && ds->state() == ClientDataSet::State::Insert) {
            painter->save();
            painter->setPen(color);
            painter->drawText(box, Qt::AlignCenter, QStringLiteral("*"));
            painter->restore();
        } else if (ds && ds->state() == ClientDataSet::State::Edit) {
            painter->save();
            painter->setPen(QPen(color, 1.5));
            const qreal x = box.center().x();
            painter->drawLine(QPointF(x, box.top() + 3), QPointF(x, box.bottom() - 3));
            painter->drawLine(QPointF(x - 2, box.top() + 3), QPointF(x + 2, box.top() + 3));
            painter->drawLine(QPointF(x - 2, box.bottom() - 3), QPointF(x + 2, box.bottom() - 3));
            painter->restore();
        } else {
            QPainterPath path;
            // At most 8 high, and less in low rows so that it stays inside the section.
            const qreal h = qMin(box.height() - 4, 8.0);
            const qreal top = box.center().y() - h / 2;
            path.moveTo(box.left() + 1, top);
            path.lineTo(box.left() + 1 + h * 0.6, top + h / 2);
            path.lineTo(box.left() + 1, top + h);
            path.closeSubpath();
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(path, color);
            painter->restore();
        }
    }
};

// Pick lists as combo boxes, numbers through a validator, ticks centred.
class GridDelegate : public QStyledItemDelegate
{
public:
    GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // A pick list decides before the field's type, so a numeric column with a list gets a combo
    // box and no validator. The editor belongs to the parent the view passes in.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const GridColumn& col = m_grid->column(index.column());
        const Field* f = m_grid->model()->columnField(index.column());
        if (!col.pickList.isEmpty()) {
            auto* combo = new QComboBox(parent);
            // Editable, so a value that is not in the list can be shown and typed.
            combo->setEditable(true);
            combo->addItems(col.pickList);
            combo->setMaxVisibleItems(qMax(1, col.dropDownRows));
            if (col.dropDownWidth > 0)
                combo->view()->setMinimumWidth(col.dropDownWidth);
            return combo;
        }
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (f) {
            switch (f->type()) {
            case FieldType::Integer:
                // The validator matches the whole text, so "12", "-" and an empty text pass while
                // "1.5" cannot be typed.
                edit->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*")), edit));
                break;
            case FieldType::Float:
            case FieldType::Currency:
                // The fraction may be empty, so "12." passes on the way to "12.5"; the decimal
                // sign is a point in any locale.
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("-?\\d*(\\.\\d*)?")), edit));
                break;
            case FieldType::String:
                // A size of 0 sets no limit.
                if (f->size() > 0)
                    edit->setMaxLength(f->size());
                break;
            default:
                break;
            }
        }
        return edit;
    }

    // Takes the text of EditRole, which the model may give in another form than the one displayed.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setEditText(text);
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(text);
    }

    // Hands the editor's text over as it stands; turning it into the column's type is left to the
    // model's setData.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText(), Qt::EditRole);
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            model->setData(index, edit->text(), Qt::EditRole);
    }

    // Draws a tick column in two passes: first the empty cell with its background and selection,
    // then a check box in the middle. Other columns are left to the base class.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_grid->model()->isCheckColumn(index.column())) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Without this and the cleared text, the style would draw its own box at the left and the
        // value beside it.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        QStyleOptionViewItem box = option;
        box.state = option.state & ~QStyle::State_HasFocus;
        box.state |=
            m_grid->model()->isChecked(index.row(), index.column()) ? QStyle::State_On : QStyle::State_Off;
        // At most 13 pixels, and smaller in low rows: a cell 12 high gets a box of 10.
        const int side = qMin(13, option.rect.height() - 2);
        box.rect =
            QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, w);
    }

    // Lets a click anywhere in the cell toggle the tick, where the base class would look for the
    // indicator at its usual place. Returning true tells the view that the event is used up.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (!m_grid->model()->isCheckColumn(index.column()))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* me = static_cast<QMouseEvent*>(event);
            toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Swallowed so that a double click does not open an editor. The releases do the
            // toggling, so a double click toggles twice.
            return true;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        if (!toggle)
            return false;
        const bool on = m_grid->model()->isChecked(index.row(), index.column());
        // Goes through the model's setData, whose answer decides whether the event counts as
        // handled.
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

protected:
    // The delegate is the event filter of its open editors, so Enter typed into one arrives here
    // before the editor sees it.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && m_grid->testOption(DataGrid::EnterAsTab)) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* editor = qobject_cast<QWidget*>(object);
            if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                // The text must be committed before the editor is closed, or the input would be
                // lost.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                // Runs from the event loop, once the view has finished closing the editor. With
                // the grid as context, it does not run after the grid is destroyed.
                QTimer::singleShot(0, m_grid, [g = m_grid] { g->moveToNextCell(); });
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    DataGrid* m_grid;
};

} // namespace

// Catches the Find key and Enter while no editor is open; Enter inside an editor is handled by
// GridDelegate's event filter.
class DataGridView : public QTableView
{
public:
    explicit DataGridView(DataGrid* grid) : QTableView(grid), m_grid(grid) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Find) && m_grid->testOption(DataGrid::Find)) {
            m_grid->showFind();
            return;
        }
        const int key = event->key();
        // Enter moves on only when the grid may be edited; in a read-only grid it goes to
        // QTableView like other keys.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_grid->testOption(DataGrid::EnterAsTab) &&
            m_grid->testOption(DataGrid::Editing) && state() != EditingState) {
            m_grid->moveToNextCell();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    DataGrid* m_grid;
};

// The footer row under the cells, aligned with the columns as they scroll.
class DataGridFooter : public QWidget
{
public:
    DataGridFooter(DataGrid* grid, QTableView* view) : QWidget(grid), m_grid(grid), m_view(view) {}

    QSize sizeHint() const override { return QSize(100, DataGrid::kTitleHeight); }

protected:
    // Lays its cells out from the header's live section positions, so it follows scrolling,
    // resizing and moving as long as it is repainted after each; the grid's connections see to
    // that.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPalette pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        QHeaderView* header = m_view->horizontalHeader();
        const QRect vp = m_view->viewport()->geometry();
        const int left = vp.left();
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        // Keeps a column that is partly scrolled out from painting over the space under the
        // indicator column.
        p.setClipRect(QRect(left, 0, vp.width(), height()));
        // Goes through the sections from left to right on screen; texts and column definitions are
        // looked up by logical index.
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (header->isSectionHidden(logical))
                continue;
            // The header's position already takes scrolling into account: with the viewport at 40
            // and a section at 100 scrolled by 30, x is 40 + 70 = 110.
            const int x = left + header->sectionViewportPosition(logical);
            const int w = header->sectionSize(logical);
            if (x > left + vp.width() || x + w < left)
                continue;
            const QRect cell(x, 1, w, height() - 1);
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(cell.topRight(), cell.bottomRight());
            const QString text = m_grid->footerText(logical);
            if (text.isEmpty())
                continue;
            const GridColumn& col = m_grid->column(logical);
            Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
            // An alignment set on the column wins; without one, sums and counts stand at the right
            // and other footers at the left.
            if (col.alignment) {
                align = *col.alignment;
            } else if (col.footerKind == FooterKind::Sum || col.footerKind == FooterKind::Count) {
                align = Qt::AlignRight | Qt::AlignVCenter;
            }
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(cell.adjusted(3, 0, -3, 0), int(align), text);
        }
    }

private:
    DataGrid* m_grid;
    QTableView* m_view;
};

QColor DataGrid::standardBackground()
{
    return QColor(0xE7, 0xF5, 0xFB);
}

// Builds the parts and wires them together. Members are initialised in the order the class
// declares them, and m_footer is given m_view, so m_view has to be declared before it. The child
// widgets belong to the grid.
DataGrid::DataGrid(QWidget* parent)
    : QFrame(parent), m_model(new DataGridModel(this)), m_view(new DataGridView(this)),
      m_footer(new DataGridFooter(this, m_view)), m_hbar(new QScrollBar(Qt::Horizontal, this))
{
    auto* header = new TitleHeader(this);
    m_view->setHorizontalHeader(header);
    m_view->setVerticalHeader(new IndicatorHeader);
    // A view does not take ownership of its delegate; GridDelegate is a child of the grid instead.
    m_view->setItemDelegate(new GridDelegate(this));
    m_view->setModel(m_model);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Our own bar sits under the footer, so the footer lies between the cells and the bar.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(4);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 0, 0);
    layout->addWidget(m_footer, 1, 0);
    layout->addWidget(m_hbar, 2, 0);
    m_footer->setFixedHeight(kTitleHeight);
    m_footer->hide();
    m_hbar->hide();
    // Focus given to the grid goes on to the table, where the keys are handled.
    setFocusProxy(m_view);

    // The table's own bar is never shown but still holds the range and position; m_hbar mirrors
    // it.
    QScrollBar* inner = m_view->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        m_hbar->setRange(min, max);
        m_hbar->setPageStep(inner->pageStep());
        m_hbar->setSingleStep(inner->singleStep());
        m_hbar->setVisible(max > min);
    });
    connect(inner, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
    connect(inner, &QScrollBar::valueChanged, this, [this] { m_footer->update(); });
    // The two bars set each other. This comes to rest because a scroll bar signals only when its
    // value really changes.
    connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::clickTitle);
    // Also sent when code resizes a section, so layoutChanged does not imply that the user did it.
    connect(header, &QHeaderView::sectionResized, this, [this] {
        m_footer->update();
        emit layoutChanged();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        m_footer->update();
        emit layoutChanged();
    });
    connect(header, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit cellDoubleClicked(index.row(), index.column()); });

    connect(m_model, &DataGridModel::currentRowChanged, this, &DataGrid::syncCurrentFromDataSet);
    connect(m_model, &DataGridModel::footersChanged, this, &DataGrid::updateFooter);
    connect(m_model, &DataGridModel::dataSetStructureReset, this, &DataGrid::clearSortMarkers);
    // Columns the model has made by itself have no widths in the header yet.
    connect(m_model, &DataGridModel::autoColumnsRebuilt, this,
            [this] { applyColumnGeometry(0, m_model->columnCount() - 1); });
    // A model reset makes the view forget its current cell, so it is fetched again from the data
    // set. The indicator may need another width for the new number of rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_markers.resize(m_model->columnCount());
        updateIndicatorWidth();
        const ClientDataSet* ds = m_model->dataSet();
        syncCurrentFromDataSet(ds ? ds->currentRow() : -1);
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::updateIndicatorWidth);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::updateIndicatorWidth);
    connect(m_model, &QAbstractItemModel::columnsInserted, this,
            [this] { m_markers.resize(m_model->columnCount()); });
    // Must come after setModel, which gives the view a new selection model; a connection to the
    // earlier one would hear nothing.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { syncDataSetFromView(current); });

    // Written straight to the member, since applyStandardLook ends with applyOptions. Editing is
    // not among the defaults, so a new grid is read-only.
    m_options = Titles | Indicator | ColumnResize | ColumnMove | RowSelect | EnterAsTab | Find | TitleButtons;
    applyStandardLook();
}

DataGrid::~DataGrid() = default;

void DataGrid::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Waits for the event loop, so that the layout is done and the viewport has its real size when
    // the row is scrolled into view.
    QTimer::singleShot(0, this, [this] {
        const QModelIndex i = m_view->currentIndex();
        if (i.isValid())
            m_view->scrollTo(i);
    });
}

QTableView* DataGrid::view() const
{
    return m_view;
}

void DataGrid::setDataSet(ClientDataSet* dataSet)
{
    m_model->setDataSet(dataSet);
}

ClientDataSet* DataGrid::dataSet() const
{
    return m_model->dataSet();
}

// Puts font size, colours, title height and row height back to the standard, so a call after
// setRowHeight or setTitleHeight undoes those.
void DataGrid::applyStandardLook()
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    QPalette pal = m_view->palette();
    pal.setColor(QPalette::Base, standardBackground());
    pal.setColor(QPalette::Window, standardBackground());
    m_view->setPalette(pal);
    m_view->viewport()->setAutoFillBackground(true);
    m_view->setShowGrid(true);
    setTitleHeight(kTitleHeight);
    setRowHeight(kRowHeight);
    applyOptions();
}

void DataGrid::setOptions(Options options)
{
    m_options = options;
    applyOptions();
}

void DataGrid::setOption(Option option, bool on)
{
    m_options.setFlag(option, on);
    applyOptions();
}

// Brings model and view in line with m_options as a whole, so it can run again after any change.
// EnterAsTab, Find and TitleButtons are not handled here but tested at the moment they matter.
void DataGrid::applyOptions()
{
    const bool editing = m_options.testFlag(Editing);
    m_model->setEditable(editing);
    m_model->setHints(m_options.testFlag(Hints));
    m_view->setEditTriggers(editing
                                ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                : QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(m_options.testFlag(RowSelect) ? QAbstractItemView::SelectRows
                                                               : QAbstractItemView::SelectItems);
    m_view->horizontalHeader()->setVisible(m_options.testFlag(Titles));
    m_view->verticalHeader()->setVisible(m_options.testFlag(Indicator));
    m_view->horizontalHeader()->setSectionsMovable(m_options.testFlag(ColumnMove));
    // Fixed keeps the user from dragging a border; setColumnWidth still works.
    m_view->horizontalHeader()->setSectionResizeMode(
        m_options.testFlag(ColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    updateIndicatorWidth();
}

// Replaces the columns and starts afresh: definition order, no sort marks, and widths and
// visibility from the definitions.
void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    m_model->setColumns(columns);
    QHeaderView* header = m_view->horizontalHeader();
    // After step i, the first i + 1 places hold columns 0 to i. The order 2, 0, 1 becomes 0, 2, 1
    // and then 0, 1, 2.
    for (int i = 0; i < header->count(); ++i) {
        const int from = header->visualIndex(i);
        if (from != i)
            header->moveSection(from, i);
    }
    m_markers = QList<SortMarker>(m_model->columnCount(), SortMarker::None);
    applyColumnGeometry(0, m_model->columnCount() - 1);
    updateFooter();
}

int DataGrid::addColumn(const GridColumn& column)
{
    // Read before the model is changed. If the columns were automatic, the resulting list is set
    // up as a whole, which also resets order and marks; otherwise just the new column needs its
    // width and visibility.
    const bool wasAuto = m_model->autoColumns();
    const int index = m_model->addColumn(column);
    m_markers.resize(m_model->columnCount());
    if (wasAuto)
        setColumns(m_model->columns());
    else
        applyColumnGeometry(index, index);
    updateFooter();
    return index;
}

int DataGrid::columnCount() const
{
    return m_model->columnCount();
}

void DataGrid::setColumn(int column, const GridColumn& definition)
{
    m_model->setColumn(column, definition);
    updateFooter();
}

void DataGrid::applyColumnGeometry(int first, int last)
{
    // An empty grid passes last as -1, and the loop does not run.
    for (int i = first; i <= last && i < m_model->columnCount(); ++i) {
        const GridColumn& c = m_model->column(i);
        // The floor of 4 is the header's minimum section size. The width is set before hiding, so
        // the header has it ready when the column is shown again.
        m_view->setColumnWidth(i, qMax(4, c.width));
        m_view->setColumnHidden(i, !c.visible);
    }
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    // Leaves when nothing would change, so layoutChanged is not sent for a repeated call.
    if (column < 0 || column >= columnCount() || isColumnVisible(column) == visible)
        return;
    m_view->setColumnHidden(column, !visible);
    m_footer->update();
    emit layoutChanged();
}

bool DataGrid::isColumnVisible(int column) const
{
    return column >= 0 && column < columnCount() && !m_view->isColumnHidden(column);
}

void DataGrid::setColumnWidth(int column, int width)
{
    if (column >= 0 && column < columnCount())
        m_view->setColumnWidth(column, qMax(4, width));
}

int DataGrid::columnWidth(int column) const
{
    // A hidden section reports 0; the width it returns to is what callers want.
    QHeaderView* header = m_view->horizontalHeader();
    if (header->isSectionHidden(column)) {
        // Showing and hiding would otherwise send sectionResized and with it layoutChanged, though
        // the layout ends up as it was.
        header->blockSignals(true);
        header->showSection(column);
        const int w = header->sectionSize(column);
        header->hideSection(column);
        header->blockSignals(false);
        return w;
    }
    return m_view->columnWidth(column);
}

// Logical indexes from left to right, hidden columns included; setDisplayOrder takes a list of
// this form.
QList<int> DataGrid::displayOrder() const
{
    QList<int> order;
    QHeaderView* header = m_view->horizontalHeader();
    for (int v = 0; v < header->count(); ++v)
        order.append(header->logicalIndex(v));
    return order;
}

// Moves the listed columns to the front in the given order; the others follow in the order they
// had. With 0, 1, 2, 3 on screen, the list 2, 0 gives 2, 0, 1, 3.
void DataGrid::setDisplayOrder(const QList<int>& order)
{
    QHeaderView* header = m_view->horizontalHeader();
    int target = 0;
    for (int logical : order) {
        // Indexes that do not exist are passed over, so an order saved for other columns does no
        // harm to the rest of the list.
        if (logical < 0 || logical >= header->count())
            continue;
        // Places before target are already filled, so a column found there has been placed by an
        // earlier entry.
        const int from = header->visualIndex(logical);
        if (from < target)
            continue; // listed twice
        if (from != target)
            header->moveSection(from, target);
        ++target;
    }
}

// The path for Enter in moveToNextCell, and the columns findNext searches when none is named.
QList<int> DataGrid::visibleColumns() const
{
    QList<int> shown;
    for (int logical : displayOrder()) {
        if (isColumnVisible(logical))
            shown.append(logical);
    }
    return shown;
}

void DataGrid::setRowHeight(int pixels)
{
    QHeaderView* vh = m_view->verticalHeader();
    // The minimum goes down along with small heights: 20 gives a minimum of 8, 5 gives 5, and 0
    // gives a minimum and a height of 1.
    vh->setMinimumSectionSize(qMax(1, qMin(pixels, 8)));
    vh->setDefaultSectionSize(qMax(1, pixels));
}

int DataGrid::rowHeight() const
{
    return m_view->verticalHeader()->defaultSectionSize();
}

void DataGrid::setTitleHeight(int pixels)
{
    m_view->horizontalHeader()->setFixedHeight(pixels);
    // The footer takes the height of the title row.
    m_footer->setFixedHeight(pixels);
}

int DataGrid::titleHeight() const
{
    return m_view->horizontalHeader()->height();
}

SortMarker DataGrid::sortMarker(int column) const
{
    return column >= 0 && column < m_markers.size() ? m_markers[column] : SortMarker::None;
}

void DataGrid::setSortMarker(int column, SortMarker marker)
{
    // The list may lag behind the model's columns; it is brought to size before the index is
    // checked against it.
    if (m_markers.size() != columnCount())
        m_markers.resize(columnCount());
    if (column < 0 || column >= m_markers.size())
        return;
    m_markers[column] = marker;
    // A header paints on its viewport, so that is the widget to repaint.
    m_view->horizontalHeader()->viewport()->update();
}

void DataGrid::clearSortMarkers()
{
    m_markers = QList<SortMarker>(columnCount(), SortMarker::None);
    m_view->horizontalHeader()->viewport()->update();
}

// Sorts through the handler and then reports the click. An ascending column turns descending, any
// other state turns ascending, and the marks of the other columns go. titleClicked follows for a
// valid column whether or not a sort took place.
void DataGrid::clickTitle(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    if (m_options.testFlag(TitleButtons) && m_sortHandler) {
        if (m_markers.size() != columnCount())
            m_markers.resize(columnCount());
        // Kept so that the marks can be put back if the handler refuses or throws.
        const QList<SortMarker> before = m_markers;
        const SortMarker next =
            m_markers[column] == SortMarker::Ascending ? SortMarker::Descending : SortMarker::Ascending;
        m_markers.fill(SortMarker::None);
        // Set before the handler runs, so that it can read the wanted direction with
        // sortMarker(column).
        m_markers[column] = next;
        bool sorted = false;
        try {
            sorted = m_sortHandler(*this, column);
        } catch (const std::exception&) {
            sorted = false;
        }
        // A re-query inside the handler may have cleared the marks already; keep that.
        if (!sorted && m_markers.size() == before.size())
            m_markers = before;
        m_view->horizontalHeader()->viewport()->update();
    }
    emit titleClicked(column);
}

bool DataGrid::footerVisible() const
{
    return m_model->hasFooters();
}

void DataGrid::updateFooter()
{
    m_footer->setVisible(m_model->hasFooters());
    m_footer->update();
}

// Makes room for the marker, the largest record number and a margin. For 1500 rows it measures
// "9999", so the width changes with the number of digits and not with each row.
void DataGrid::updateIndicatorWidth()
{
    QHeaderView* vh = m_view->verticalHeader();
    // An empty grid still gets room for one digit.
    const int rows = qMax(1, m_model->rowCount());
    const int digits = int(QString::number(rows).size());
    const int w = kMarkerWidth + QFontMetrics(vh->font()).horizontalAdvance(QString(digits, u'9')) + 8;
    if (vh->width() != w)
        vh->setFixedWidth(w);
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int DataGrid::currentColumn() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.column() : -1;
}

// Moving the view's current cell also moves the data set, by way of currentChanged and
// syncDataSetFromView. A position outside the model is ignored.
void DataGrid::setCurrentCell(int row, int column)
{
    const QModelIndex i = m_model->index(row, column);
    if (i.isValid())
        m_view->setCurrentIndex(i);
}

// Moves the view to a row of the data set, keeping the current column where it can. m_syncing is
// raised because setCurrentIndex sends currentChanged, which would otherwise go back to the data
// set.
void DataGrid::syncCurrentFromDataSet(int row)
{
    if (m_syncing)
        return;
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
        m_view->selectionModel()->clearCurrentIndex();
    } else {
        int col = currentColumn();
        // Without a current column, or with a hidden one, the leftmost visible column is taken, or
        // 0 if none is visible.
        if (col < 0 || !isColumnVisible(col)) {
            const QList<int> shown = visibleColumns();
            col = shown.isEmpty() ? 0 : shown.first();
        }
        const QModelIndex i = m_model->index(row, col);
        if (i.isValid()) {
            // With RowSelect the whole row is selected, otherwise the one cell; the old selection
            // goes in both cases.
            m_view->selectionModel()->setCurrentIndex(
                i, QItemSelectionModel::ClearAndSelect |
                       (testOption(RowSelect) ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
            // Before the grid is laid out its viewport is tiny: showEvent scrolls instead.
            if (m_view->isVisible())
                m_view->scrollTo(i);
        }
    }
    // The marker depends on the current record and its state, so the indicator is repainted even
    // if the row stayed the same.
    m_view->verticalHeader()->viewport()->update();
    m_syncing = false;
}

// Moves the data set to the row the user went to. It does nothing while the other direction is at
// work, while the model is changing, or when the data set is already there.
void DataGrid::syncDataSetFromView(const QModelIndex& current)
{
    ClientDataSet* ds = m_model->dataSet();
    if (m_syncing || m_model->changing() || !current.isValid() || !ds || !ds->active())
        return;
    // Record numbers count from 1 and rows from 0: row 4 is record 5.
    if (ds->recNo() == current.row() + 1)
        return;
    // Moving the record may report a new current row, which must not set the view again in the
    // middle of this change.
    m_syncing = true;
    try {
        ds->setRecNo(current.row() + 1);
    } catch (const std::exception&) {
        // A record that cannot be posted keeps the cursor; the view goes back to it.
    }
    m_syncing = false;
    // The data set did not go to the row, so the view has to return. That waits for the event
    // loop, because the selection model is still sending its change; the data set is looked up
    // again, as it may be another one by then.
    if (ds->currentRow() != current.row())
        QTimer::singleShot(0, this, [this] {
            if (const ClientDataSet* d = m_model->dataSet())
                syncCurrentFromDataSet(d->currentRow());
        });
}

// Steps through the visible columns in screen order and from the last one to the first of the next
// row. With columns 2, 0, 1 shown, column 0 leads to 1, and 1 leads to column 2 a row below. In
// the last cell of the last row it stays.
void DataGrid::moveToNextCell()
{
    const int row = currentRow();
    const int col = currentColumn();
    if (row < 0)
        return;
    const QList<int> shown = visibleColumns();
    if (shown.isEmpty())
        return;
    // A current column that is hidden gives -1, and the move goes to the next row.
    const int pos = int(shown.indexOf(col));
    if (pos >= 0 && pos + 1 < shown.size()) {
        setCurrentCell(row, shown[pos + 1]);
    } else if (row + 1 < m_model->rowCount()) {
        setCurrentCell(row + 1, shown.first());
    }
}

// Starts with the row after the current record, so repeated calls go from match to match. A
// negative column searches the visible ones. The answer is true only if the data set really stands
// on the row found.
bool DataGrid::findNext(const QString& text, int column, bool wholeCell, Qt::CaseSensitivity cs)
{
    ClientDataSet* ds = m_model->dataSet();
    if (!ds || !ds->active())
        return false;
    const QList<int> columns = column < 0 ? visibleColumns() : QList<int>{column};
    const int start = ds->currentRow() + 1;
    const int row = m_model->findRow(text, columns, start, wholeCell, cs);
    if (row < 0)
        return false;
    try {
        // Leaving a record may have to post it first; if that throws, the search reports no
        // success.
        ds->setRecNo(row + 1);
    } catch (const std::exception&) {
        return false;
    }
    // With a single column asked for, its cell becomes current; otherwise the view keeps its
    // column.
    if (column >= 0)
        setCurrentCell(row, column);
    return ds->currentRow() == row;
}

void DataGrid::showFind()
{
    GridFind dialog(this);
    execModal(dialog);
}

} // namespace zd
