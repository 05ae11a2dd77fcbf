/*
 * Edits a report template on a graphics scene whose unit is the millimetre. The template is the
 * only model: graphics and property fields show it, and changes other than undo reach it through
 * edit(), which works on a copy and records an undo step. Bands and items are addressed by their
 * numbers in bandSlots() order, so adding or removing one calls for rebuild(), while a change
 * within an item needs only syncSelected(). m_showing is set while the code itself fills the scene
 * or the fields, and the selection and property slots ignore signals then.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/report/PrintUnits.h"
#include "platform/report/Report.h"
#include "platform/report/ReportText.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionGraphicsItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zd {

namespace {

constexpr double kBandGap = 4;      // between bands on the page, for their captions
constexpr double kGutter = 28;      // left of the page, for the band captions
constexpr double kHandle = 1.6;     // the sizing corner
constexpr double kMinSize = 1;      // smallest text item
constexpr double kLineGrip = 0.8;   // how near a line the mouse may be to take it
constexpr double kScreenZoom = 3.5; // pixels per millimetre when the designer opens
constexpr double kMaxBand = 300;    // the tallest band, as the band height field allows

// Places and sizes are kept to a tenth of a millimetre, so repeated 0.1 steps leave no residue
// that would make edit() see two equal templates as different. 12.34 becomes 12.3 and 2.25 becomes
// 2.3.
double tenth(double v)
{
    return std::round(v * 10) / 10;
}

QString mm(double v)
{
    return QString::number(tenth(v), 'f', 1);
}

// The one reference a text holds, as written; empty when it holds none or several.
QString onlyReference(const QString& text)
{
    const QList<TextPart> parts = parseReportText(text);
    int references = 0;
    for (const TextPart& p : parts)
        references += p.kind == TextPart::Kind::Literal ? 0 : 1;
    if (references != 1)
        return {};
    // Found again in the text: the first "[...]" that is not an escaped bracket.
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] != u'[')
            continue;
        // A doubled bracket is stepped over as a pair: in "[[x] [Name]" the search skips positions
        // 0 and 1, meets the bracket at 5 and its end at 10, and returns "[Name]".
        if (at + 1 < text.size() && text[at + 1] == u'[') {
            ++at;
            continue;
        }
        const qsizetype end = text.indexOf(u']', at);
        if (end > at)
            return text.mid(at, end - at + 1);
    }
    return {};
}

} // namespace

// One item of the template on the page; its parent is its band, so its position is the item's.
class DesignItem : public QGraphicsItem
{
public:
    DesignItem(ReportDesigner* designer, DesignItemRef ref, QGraphicsItem* band)
        : QGraphicsItem(band), m_designer(designer), m_ref(ref)
    {
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        sync();
    }

    DesignItemRef ref() const { return m_ref; }
    // Looked up by number on each call, so nothing here goes stale when edit() replaces the
    // template, but the numbers must still name an item in it.
    const ReportItem& model() const { return m_designer->item(m_ref); }

    // Takes place and size from the template.
    void sync()
    {
        const ReportItem& it = model();
        // Must come before m_size changes, because the scene still knows the item by its old
        // boundingRect().
        prepareGeometryChange();
        m_size = QSizeF(it.w, it.h);
        // With the flag up itemChange() lets the template's place through unaltered instead of
        // holding it to the band as it does a drag.
        m_syncing = true;
        setPos(it.x, it.y);
        m_syncing = false;
        update();
    }

    QRectF boundingRect() const override
    {
        // A line may run left or up, with a negative width or height, hence normalized(). The
        // margins take in the grip around a line and the sizing corner, which sticks out 0.8 mm.
        const QRectF r = QRectF(QPointF(0, 0), m_size).normalized();
        return r.adjusted(-kLineGrip, -kLineGrip, kHandle, kHandle);
    }

    QPainterPath shape() const override
    {
        QPainterPath path;
        // A line has no area to click, so it is widened to a strip of 1.6 mm, kLineGrip on each
        // side.
        if (model().kind == ReportItem::Kind::Line) {
            QPainterPathStroker stroker;
            stroker.setWidth(2 * kLineGrip);
            QPainterPath line;
            line.lineTo(m_size.width(), m_size.height());
            path = stroker.createStroke(line);
        } else {
            path.addRect(QRectF(QPointF(0, 0), m_size));
        }
        if (isSelected())
            path.addRect(handleRect());
        return path;
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const ReportItem& it = model();
        const QRectF box(QPointF(0, 0), m_size);
        if (it.kind == ReportItem::Kind::Line) {
            QPen pen(Qt::black, it.lineWidth);
            pen.setStyle(it.dashed ? Qt::DashLine : Qt::SolidLine);
            painter->setPen(pen);
            painter->drawLine(QPointF(0, 0), QPointF(m_size.width(), m_size.height()));
        } else {
            // A text without a border still gets a grey dotted frame here, so that it can be seen
            // and taken. Pen width 0 is one pixel at any zoom.
            QPen frame(it.border ? QColor(Qt::black) : QColor(170, 170, 170), it.border ? it.lineWidth : 0);
            frame.setStyle(it.border ? Qt::SolidLine : Qt::DotLine);
            painter->setPen(frame);
            painter->drawRect(box);
            // Fonts are in points of the device; drawn at its resolution and scaled to millimetres.
            const double dpi = painter->device() ? painter->device()->logicalDpiY() : 96;
            // At 96 dpi k is about 0.2646, so a 40 mm box is laid out 151 pixels wide and scaled
            // back to 40.
            const double k = kMmPerInch / dpi;
            painter->save();
            painter->scale(k, k);
            painter->setFont(reportFont(it.font, m_designer->m_template.font));
            painter->setPen(Qt::black);
            painter->drawText(QRectF(0, 0, box.width() / k, box.height() / k), reportTextFlags(it), it.text);
            painter->restore();
        }
        if (isSelected()) {
            QPen pen(QColor(30, 100, 200), 0);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(box.normalized());
            painter->setBrush(QColor(30, 100, 200));
            painter->drawRect(handleRect());
        }
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        if (change == ItemPositionChange && !m_syncing && parentItem()) {
            // The band holds its items: a drag stops at its edges.
            const QRectF band = parentItem()->boundingRect();
            // Keeps both ends of the item between the band's sides. A text 50 mm wide in a 190 mm
            // band may have x from 0 to 140; a line with width -30 must start at 30 or more.
            const QRectF r = QRectF(QPointF(0, 0), m_size).normalized();
            QPointF p = value.toPointF();
            p.setX(qBound(-r.left(), p.x(), qMax(-r.left(), band.width() - r.right())));
            // Below the band is allowed: the band grows to hold the item.
            p.setY(qMax(-r.top(), p.y()));
            return QPointF(tenth(p.x()), tenth(p.y()));
        }
        if (change == ItemSelectedHasChanged)
            prepareGeometryChange();
        return QGraphicsItem::itemChange(change, value);
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        m_pressPos = pos();
        // Sizing starts only on an item that was selected before this press, within 0.5 mm around
        // the corner. The base class is then left out, or the item would move as well.
        m_sizing = isSelected() && handleRect().adjusted(-0.5, -0.5, 0.5, 0.5).contains(event->pos());
        if (m_sizing) {
            event->accept();
            return;
        }
        QGraphicsItem::mousePressEvent(event);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (!m_sizing) {
            QGraphicsItem::mouseMoveEvent(event);
            return;
        }
        const bool line = model().kind == ReportItem::Kind::Line;
        const QRectF band = parentItem()->boundingRect();
        // The width stops at the band's right edge, but the height is left open because
        // fitInBand() lets the band grow. A text keeps at least kMinSize; a line may shrink to
        // nothing or turn back past its start.
        double w = tenth(qMin(event->pos().x(), band.width() - pos().x()));
        double h = tenth(event->pos().y());
        if (!line) {
            w = qMax(kMinSize, w);
            h = qMax(kMinSize, h);
        }
        prepareGeometryChange();
        // Only the graphic changes while the mouse moves; the template gets the size at release,
        // so one drag makes at most one undo step.
        m_size = QSizeF(w, h);
        update();
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        const bool sizing = m_sizing;
        m_sizing = false;
        // A sizing press did not reach the base class, so its release does not either. A plain
        // click, with the place unchanged, reports nothing.
        if (!sizing)
            QGraphicsItem::mouseReleaseEvent(event);
        if (sizing || pos() != m_pressPos)
            m_designer->itemPlaced(m_ref, QRectF(pos(), m_size));
    }

private:
    QRectF handleRect() const
    {
        return QRectF(m_size.width() - kHandle / 2, m_size.height() - kHandle / 2, kHandle, kHandle);
    }

    ReportDesigner* m_designer;
    // Band and item numbers, not a pointer; they hold until bands or items are added or removed,
    // after which rebuild() makes new graphics.
    DesignItemRef m_ref;
    QSizeF m_size;
    QPointF m_pressPos;
    bool m_sizing = false;
    bool m_syncing = false;
};

namespace {

// A band on the page: clicking it makes it the band new items go into.
class BandItem : public QGraphicsRectItem
{
public:
    BandItem(const QRectF& rect, std::function<void()> clicked)
        : QGraphicsRectItem(rect), m_clicked(std::move(clicked))
    {
        // Pen width 0 keeps boundingRect() equal to the band's rectangle, which DesignItem reads
        // as the band's size when it limits a drag.
        setPen(QPen(QColor(200, 200, 200), 0, Qt::DashLine));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        // The callback must not rebuild the scene: that would delete this item before the base
        // class gets the event.
        m_clicked();
        QGraphicsRectItem::mousePressEvent(event);
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

// Reads the template before anything else. A missing file starts an empty template named after the
// file; any other load failure shows its message and leaves the dialog bare, with no fields filled
// and no signals connected.
ReportDesigner::ReportDesigner(const QString& path, ReportPage::Paper paper, ReportDesignSources sources,
                               QWidget* parent)
    : QDialog(parent), m_path(path), m_sources(std::move(sources)), m_scene(new QGraphicsScene(this)),
      m_view(new QGraphicsView(m_scene, this)), m_text(new QLineEdit(this)), m_fields(new QListWidget(this)),
      m_family(new QFontComboBox(this)), m_size(new QDoubleSpinBox(this)),
      m_bold(new QCheckBox(QStringLiteral("粗体"), this)),
      m_italic(new QCheckBox(QStringLiteral("斜体"), this)),
      m_underline(new QCheckBox(QStringLiteral("下划线"), this)), m_align(new QComboBox(this)),
      m_bandHeight(new QDoubleSpinBox(this)), m_position(new QLabel(this)), m_addBand(new QToolButton(this))
{
    setObjectName(QStringLiteral("ReportDesigner"));
    const TemplateLoad load = loadTemplateFile(path);
    if (load.ok()) {
        m_template = load.report;
    } else if (load.status == TemplateLoad::Status::Missing) {
        m_template.name = QFileInfo(path).completeBaseName();
        m_template.page = ReportPage::of(paper);
        m_new = true;
    } else {
        MessageBox::showError(load.message);
        return;
    }
    m_open = true;
    m_saved = m_template;
    setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(path).fileName());

    m_text->setObjectName(QStringLiteral("ItemText"));
    m_fields->setObjectName(QStringLiteral("FieldList"));
    m_family->setObjectName(QStringLiteral("FontFamily"));
    m_size->setObjectName(QStringLiteral("FontSize"));
    m_align->setObjectName(QStringLiteral("ItemAlign"));
    m_bandHeight->setObjectName(QStringLiteral("BandHeight"));
    m_view->setObjectName(QStringLiteral("DesignPage"));
    m_size->setRange(4, 72);
    m_size->setDecimals(1);
    m_size->setSuffix(QStringLiteral(" 磅"));
    m_bandHeight->setRange(1, kMaxBand);
    m_bandHeight->setDecimals(1);
    m_bandHeight->setSuffix(QStringLiteral(" 毫米"));
    m_align->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    for (const ReportDesignSources::Field& f : m_sources.fields) {
        auto* entry = new QListWidgetItem(
            f.caption.isEmpty() ? f.reference : f.reference + QStringLiteral("  ") + f.caption, m_fields);
        // The visible text may carry a caption, so the bare reference is kept apart for
        // useReference().
        entry->setData(Qt::UserRole, f.reference);
    }

    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const QString& text, const QString& tip, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        // A dialog would otherwise press one of these buttons when Enter ends an entry in a field.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button("AddText", QStringLiteral("添加文本"), QString(), [this] { addText(); });
    button("AddLine", QStringLiteral("添加线条"), QString(), [this] { addLine(); });
    m_addBand->setObjectName(QStringLiteral("AddBand"));
    m_addBand->setText(QStringLiteral("添加栏"));
    m_addBand->setPopupMode(QToolButton::InstantPopup);
    auto* bands = new QMenu(m_addBand);
    bands->addAction(QStringLiteral("标题栏"), this, [this] { addBand(BandKind::Title); });
    for (const QString& ds : m_sources.dataSets)
        bands->addAction(QStringLiteral("数据栏 ") + ds, this, [this, ds] { addBand(BandKind::Data, ds); });
    bands->addAction(QStringLiteral("汇总栏"), this, [this] { addBand(BandKind::Summary); });
    bands->addAction(QStringLiteral("页脚栏"), this, [this] { addBand(BandKind::PageFooter); });
    m_addBand->setMenu(bands);
    bar->addWidget(m_addBand);
    button("DeleteItem", QStringLiteral("删除"), QStringLiteral("Delete"), [this] { deleteSelected(); });
    button("UndoEdit", QStringLiteral("撤销"), QStringLiteral("Ctrl+Z"), [this] { undo(); });
    bar->addStretch();
    button("PreviewReport", QStringLiteral("预览"), QString(), [this] { preview(); });
    button("SaveReport", QStringLiteral("保存"), QStringLiteral("Ctrl+S"), [this] { save(); });
    button("CloseDesigner", QStringLiteral("退出"), QStringLiteral("Esc"), [this] { reject(); });

    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_bold);
    fontRow->addWidget(m_italic);
    fontRow->addWidget(m_underline);
    auto* panel = new QFormLayout;
    panel->addRow(QStringLiteral("内容："), m_text);
    panel->addRow(QStringLiteral("字体："), m_family);
    panel->addRow(QStringLiteral("字号："), m_size);
    panel->addRow(QString(), fontRow);
    panel->addRow(QStringLiteral("对齐："), m_align);
    panel->addRow(QStringLiteral("栏高："), m_bandHeight);
    panel->addRow(QStringLiteral("位置："), m_position);
    panel->addRow(new QLabel(QStringLiteral("变量与字段（双击放入所选文本）："), this));
    panel->addRow(m_fields);
    auto* side = new QWidget(this);
    side->setLayout(panel);
    side->setFixedWidth(300);

    auto* body = new QHBoxLayout;
    body->addWidget(m_view, 1);
    body->addWidget(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(body, 1);

    m_view->setBackgroundBrush(QColor(120, 120, 120));
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    m_view->setDragMode(QGraphicsView::NoDrag);
    m_view->scale(kScreenZoom, kScreenZoom);
    // The filter sits on both the view and its viewport, so keyOnPage() sees a key before the view
    // can use it for scrolling.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    resize(1100, 760);

    connect(m_scene, &QGraphicsScene::selectionChanged, this, &ReportDesigner::sceneSelectionChanged);
    connect(m_text, &QLineEdit::editingFinished, this, [this] {
        if (!m_showing)
            setSelectedText(m_text->text());
    });
    connect(m_fields, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* entry) { useReference(entry->data(Qt::UserRole).toString()); });
    auto fontEdited = [this] {
        if (m_showing)
            return;
        // Starting from the item's own font keeps a family it already names. Size, bold, italic
        // and underline are all written out, so after an edit here the item no longer takes them
        // from the template's font.
        ReportFont f;
        if (const ReportItem* it = selectedItemRef())
            f = it->font;
        // The family is the item's own only once it differs from what it shows now.
        const QString family = m_family->currentFont().family();
        if (family != reportFont(f, m_template.font).family())
            f.family = family;
        f.size = m_size->value();
        f.bold = m_bold->isChecked();
        f.italic = m_italic->isChecked();
        f.underline = m_underline->isChecked();
        setSelectedFont(f);
    };
    connect(m_family, &QFontComboBox::currentFontChanged, this, fontEdited);
    connect(m_size, &QDoubleSpinBox::editingFinished, this, fontEdited);
    connect(m_bold, &QCheckBox::toggled, this, fontEdited);
    connect(m_italic, &QCheckBox::toggled, this, fontEdited);
    connect(m_underline, &QCheckBox::toggled, this, fontEdited);
    // The index is cast straight to HAlign and showProperties() casts it back, so the entries
    // added above must stay in the order of that enum.
    connect(m_align, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showing)
            setSelectedAlign(ReportItem::HAlign(index));
    });
    connect(m_bandHeight, &QDoubleSpinBox::editingFinished, this, [this] {
        if (!m_showing && m_currentBand >= 0)
            setBandHeight(m_currentBand, m_bandHeight->value());
    });

    if (bandCount() > 0)
        m_currentBand = 0;
    rebuild();
    // The arrow keys and Delete act on items only through the page's filter, so the page has the
    // focus at the start.
    m_view->setFocus();
}

// Empties the scene while m_template is still alive; the base class deletes the child objects only
// after the members have gone. The signals are cut first, since removing a selected item would
// call sceneSelectionChanged().
ReportDesigner::~ReportDesigner()
{
    // The items read the template while the scene goes.
    disconnect(m_scene, nullptr, this, nullptr);
    m_scene->clear();
}

// Gives the bands in page order; a place in this list is the band number used in DesignItemRef,
// m_currentBand, m_graphics and m_bands. With one title, one dataset with header and footer, and a
// page footer, the numbers run title 0, header 1, data 2, footer 3, page footer 4. It is built
// anew on each call and so follows the template.
QList<ReportDesigner::Slot> ReportDesigner::bandSlots() const
{
    QList<Slot> out;
    for (int i = 0; i < m_template.title.size(); ++i)
        out.append({BandKind::Title, i});
    for (int i = 0; i < m_template.data.size(); ++i) {
        if (m_template.data[i].header)
            out.append({BandKind::DataHeader, i});
        out.append({BandKind::Data, i});
        if (m_template.data[i].footer)
            out.append({BandKind::DataFooter, i});
    }
    for (int i = 0; i < m_template.summary.size(); ++i)
        out.append({BandKind::Summary, i});
    if (m_template.pageFooter)
        out.append({BandKind::PageFooter, 0});
    return out;
}

int ReportDesigner::bandCount() const
{
    return int(bandSlots().size());
}

ReportDesigner::BandKind ReportDesigner::bandKind(int band) const
{
    return bandSlots().at(band).kind;
}

QString ReportDesigner::bandCaption(int band) const
{
    const Slot s = bandSlots().at(band);
    switch (s.kind) {
    case BandKind::Title:
        return QStringLiteral("标题栏") + QString::number(s.index + 1);
    case BandKind::DataHeader:
        return QStringLiteral("表头 ") + m_template.data[s.index].dataset;
    case BandKind::Data:
        return QStringLiteral("数据栏 ") + m_template.data[s.index].dataset;
    case BandKind::DataFooter:
        return QStringLiteral("表尾 ") + m_template.data[s.index].dataset;
    case BandKind::Summary:
        return QStringLiteral("汇总栏") + QString::number(s.index + 1);
    case BandKind::PageFooter:
        return QStringLiteral("页脚栏");
    }
    return {};
}

namespace {

// The band of a slot, for a template and a const one alike.
template <typename Template> auto& bandOf(Template& t, ReportDesigner::BandKind kind, int index)
{
    using Kind = ReportDesigner::BandKind;
    // header, footer and pageFooter are dereferenced without a test here, which relies on
    // bandSlots() listing them only when they exist. Numbers must therefore come from that list.
    switch (kind) {
    case Kind::Title:
        return t.title[index];
    case Kind::DataHeader:
        return *t.data[index].header;
    case Kind::Data:
        return t.data[index].band;
    case Kind::DataFooter:
        return *t.data[index].footer;
    case Kind::Summary:
        return t.summary[index];
    case Kind::PageFooter:
        break;
    }
    return *t.pageFooter;
}

} // namespace

ReportBand& ReportDesigner::bandRef(ReportTemplate& t, int band) const
{
    // The number is resolved in m_template and then applied to t, so t must still have the same
    // bands. The copy edit() hands out does, as long as the change has not added or removed a band
    // first.
    const Slot s = bandSlots().at(band);
    return bandOf(t, s.kind, s.index);
}

const ReportBand& ReportDesigner::band(int band) const
{
    const Slot s = bandSlots().at(band);
    return bandOf(m_template, s.kind, s.index);
}

const ReportItem& ReportDesigner::item(DesignItemRef ref) const
{
    return band(ref.band).items.at(ref.item);
}

// Takes the first match in band order, then item order, and passes over lines. An empty text
// matches the first text item; no match gives a default ref.
DesignItemRef ReportDesigner::findItem(const QString& text) const
{
    for (int b = 0; b < bandCount(); ++b) {
        const QList<ReportItem>& items = band(b).items;
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].kind == ReportItem::Kind::Text && items[i].text.contains(text))
                return {b, i};
        }
    }
    return {};
}

// Points into m_template and is good only until the next edit() or undo(), which replace it.
ReportItem* ReportDesigner::selectedItemRef()
{
    if (!m_selected.valid())
        return nullptr;
    return &bandRef(m_template, m_selected.band).items[m_selected.item];
}

double ReportDesigner::bandWidth() const
{
    const ReportPage& p = m_template.page;
    // At least 10 mm, so margins wider than the paper still leave a band to draw and to clamp
    // against.
    return qMax(10.0, p.width - p.marginLeft - p.marginRight);
}

// Fits an item to a band of fixed height, where fitInBand() lets the band grow instead. Sizes come
// first because the allowed places depend on them. A line is moved but not shortened.
void ReportDesigner::clampToBand(ReportItem& it, const ReportBand& b) const
{
    it.x = tenth(it.x);
    it.y = tenth(it.y);
    it.w = tenth(it.w);
    it.h = tenth(it.h);
    if (it.kind == ReportItem::Kind::Text) {
        it.w = qBound(kMinSize, it.w, bandWidth());
        it.h = qBound(kMinSize, it.h, qMax(kMinSize, b.height));
    }
    // How far the item reaches from its origin on each side. A line with height -3 has top -3, so
    // y is at least 3; a text 5 high in an 8 mm band has bottom 5, so y is at most 3.
    const double left = qMin(0.0, it.w);
    const double top = qMin(0.0, it.h);
    const double right = qMax(0.0, it.w);
    const double bottom = qMax(0.0, it.h);
    // qMax keeps the upper bound from falling below the lower one, which qBound() requires, when
    // the item is larger than the band.
    it.x = tenth(qBound(-left, it.x, qMax(-left, bandWidth() - right)));
    it.y = tenth(qBound(-top, it.y, qMax(-top, b.height - bottom)));
}

// Puts the item in place and raises the band's height when the item ends below it; true tells the
// caller that the bands underneath must move. An item at y 6 and 5 high makes an 8 mm band 11 mm
// high.
bool ReportDesigner::fitInBand(ReportItem& it, ReportBand& b) const
{
    it.x = tenth(it.x);
    it.y = tenth(qMax(0.0, it.y));
    it.w = tenth(it.w);
    it.h = tenth(it.h);
    if (it.kind == ReportItem::Kind::Text) {
        it.w = qBound(kMinSize, it.w, bandWidth());
        it.h = qBound(kMinSize, it.h, kMaxBand);
    }
    const double left = qMin(0.0, it.w);
    const double right = qMax(0.0, it.w);
    it.x = tenth(qBound(-left, it.x, qMax(-left, bandWidth() - right)));
    // The band may grow to kMaxBand at most, so the item is pushed up to end there: a text 20 mm
    // high starts at 280 or above.
    it.y = qMin(it.y, kMaxBand - qMax(0.0, it.h));
    const double bottom = tenth(it.y + qMax(0.0, it.h));
    if (bottom <= b.height)
        return false;
    b.height = bottom;
    return true;
}

void ReportDesigner::edit(const std::function<bool(ReportTemplate&)>& change, bool rebuildScene)
{
    // The change runs on a copy, so one that returns false or alters nothing leaves both the
    // template and the undo list alone. References into the old template are dead once the copy
    // has taken its place.
    ReportTemplate next = m_template;
    if (!change(next) || next == m_template)
        return;
    m_undo.append(m_template);
    if (m_undo.size() > kUndoSteps)
        m_undo.removeFirst();
    m_template = std::move(next);
    if (rebuildScene)
        rebuild();
    else
        syncSelected();
}

// Makes all graphics anew from the template. clear() deletes the old ones, so the lists that point
// at them are emptied with it, and no item may be in the middle of its own mouse event.
void ReportDesigner::rebuild()
{
    // Clearing and selecting items signals selection changes, which sceneSelectionChanged() would
    // take for a choice by the user.
    m_showing = true;
    m_scene->clear();
    m_graphics.clear();
    m_bands.clear();
    const ReportPage& p = m_template.page;
    const QList<Slot> all = bandSlots();
    // An edit or undo may have removed the selected item or its band, so both numbers are checked
    // before they are used again.
    if (m_selected.valid() &&
        (m_selected.band >= all.size() || m_selected.item >= band(m_selected.band).items.size()))
        m_selected = {};
    if (m_currentBand >= all.size())
        m_currentBand = all.isEmpty() ? -1 : int(all.size()) - 1;

    // The paper is drawn at least as long as its bands. Bands of 8 and 10 mm with margins of 10
    // need 10 + 12 + 14 + 10 = 46 mm, which is the length of a continuous page but changes nothing
    // on a 297 mm one.
    double content = p.marginTop;
    for (int b = 0; b < all.size(); ++b)
        content += band(b).height + kBandGap;
    const double height = qMax(p.continuous() ? 0.0 : p.height, content + p.marginBottom);
    auto* paper = m_scene->addRect(0, 0, p.width, height, QPen(Qt::NoPen), QBrush(Qt::white));
    paper->setZValue(-2);
    m_scene
        ->addRect(p.marginLeft, p.marginTop, bandWidth(), height - p.marginTop - p.marginBottom,
                  QPen(QColor(225, 225, 240), 0, Qt::DotLine))
        ->setZValue(-1);

    double y = p.marginTop;
    QFont captionFont = font();
    captionFont.setPixelSize(3);
    for (int b = 0; b < all.size(); ++b) {
        const ReportBand& rb = band(b);
        // b is captured by value and stays right because the next rebuild() replaces this item
        // together with its number.
        auto* bandItem = new BandItem(QRectF(0, 0, bandWidth(), rb.height), [this, b] { setCurrentBand(b); });
        bandItem->setPos(p.marginLeft, y);
        m_scene->addItem(bandItem);
        auto* caption = m_scene->addSimpleText(bandCaption(b), captionFont);
        caption->setPos(-kGutter, y);
        m_bands.append({bandItem, caption});
        QList<DesignItem*> items;
        for (int i = 0; i < rb.items.size(); ++i) {
            auto* gi = new DesignItem(this, {b, i}, bandItem);
            if (m_selected == DesignItemRef{b, i})
                gi->setSelected(true);
            items << gi;
        }
        m_graphics << items;
        y += rb.height + kBandGap;
    }
    m_scene->setSceneRect(-kGutter - 2, -4, p.width + kGutter + 6, height + 8);
    markCurrentBand();
    m_showing = false;
    showProperties();
}

void ReportDesigner::syncSelected()
{
    if (m_selected.valid() && m_selected.band < m_graphics.size() &&
        m_selected.item < m_graphics[m_selected.band].size())
        m_graphics[m_selected.band][m_selected.item]->sync();
    showProperties();
}

// Works under m_showing because setting the font, a check box or the alignment sends the same
// signal as a user's entry and would write the value back as an edit. The flag is not counted: it
// is off on return, so callers finish their own use of it first.
void ReportDesigner::showProperties()
{
    m_showing = true;
    const ReportItem* it = m_selected.valid() ? &item(m_selected) : nullptr;
    const bool text = it && it->kind == ReportItem::Kind::Text;
    m_text->setEnabled(text);
    m_family->setEnabled(text);
    m_size->setEnabled(text);
    m_bold->setEnabled(text);
    m_italic->setEnabled(text);
    m_underline->setEnabled(text);
    m_align->setEnabled(text);
    m_fields->setEnabled(text);
    m_text->setText(text ? it->text : QString());
    // The item's font is laid over the template's, so the fields show what takes effect, not only
    // what the item sets itself.
    const ReportFont f = text ? it->font.over(m_template.font) : m_template.font;
    m_family->setCurrentFont(reportFont(f, {}));
    m_size->setValue(f.size > 0 ? f.size : 9);
    m_bold->setChecked(f.bold.value_or(false));
    m_italic->setChecked(f.italic.value_or(false));
    m_underline->setChecked(f.underline.value_or(false));
    m_align->setCurrentIndex(text ? int(it->align) : 0);
    m_bandHeight->setEnabled(m_currentBand >= 0);
    m_bandHeight->setValue(m_currentBand >= 0 ? band(m_currentBand).height : 0);
    m_position->setText(
        it ? QStringLiteral("X %1  Y %2  宽 %3  高 %4 (毫米)").arg(mm(it->x), mm(it->y), mm(it->w), mm(it->h))
           : QString());
    m_showing = false;
}

void ReportDesigner::sceneSelectionChanged()
{
    if (m_showing)
        return;
    // The first design item among the selected graphics becomes m_selected, and its band the
    // current one. An empty selection clears m_selected but leaves the current band, so new items
    // still have a place to go.
    const QList<QGraphicsItem*> chosen = m_scene->selectedItems();
    m_selected = {};
    for (QGraphicsItem* g : chosen) {
        if (auto* d = dynamic_cast<DesignItem*>(g)) {
            m_selected = d->ref();
            m_currentBand = m_selected.band;
            break;
        }
    }
    showProperties();
}

// The flag spans both steps, so that clearing the old selection and making the new one do not each
// run sceneSelectionChanged(). A ref without a graphic leaves nothing selected, so the scene must
// be rebuilt before a new item is selected.
void ReportDesigner::selectItem(DesignItemRef ref)
{
    m_showing = true;
    m_scene->clearSelection();
    m_selected = {};
    if (ref.valid() && ref.band < m_graphics.size() && ref.item < m_graphics[ref.band].size()) {
        m_selected = ref;
        m_currentBand = ref.band;
        m_graphics[ref.band][ref.item]->setSelected(true);
        m_view->ensureVisible(m_graphics[ref.band][ref.item]);
    }
    m_showing = false;
    showProperties();
}

void ReportDesigner::setCurrentBand(int b)
{
    if (b < 0 || b >= bandCount())
        return;
    m_currentBand = b;
    markCurrentBand();
    showProperties();
}

void ReportDesigner::markCurrentBand()
{
    for (int b = 0; b < m_bands.size(); ++b) {
        const bool current = b == m_currentBand;
        m_bands[b].first->setBrush(current ? QBrush(QColor(235, 243, 255)) : QBrush(Qt::NoBrush));
        m_bands[b].second->setBrush(current ? QColor(255, 255, 255) : QColor(200, 200, 200));
    }
}

void ReportDesigner::itemPlaced(DesignItemRef ref, const QRectF& rect)
{
    // When the rounded and fitted place equals the old one, edit() stops early, and the
    // syncSelected() at the end is what puts the dragged graphic back.
    m_selected = ref;
    bool grown = false;
    edit(
        [&](ReportTemplate& t) {
            ReportBand& b = bandRef(t, ref.band);
            ReportItem& it = b.items[ref.item];
            it.x = rect.x();
            it.y = rect.y();
            it.w = rect.width();
            it.h = rect.height();
            grown = fitInBand(it, b);
            return true;
        },
        false);
    // The item that reported this is still handling its mouse event: the page is made again after.
    if (grown)
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    else
        syncSelected();
}

// geometry marks a change of place or size. Only such a change is fitted to the band and allowed
// on a line; the others are ignored unless a text item is selected.
void ReportDesigner::editSelected(const std::function<void(ReportItem&)>& change, bool geometry)
{
    if (!m_selected.valid() || (!geometry && item(m_selected).kind != ReportItem::Kind::Text))
        return;
    bool grown = false;
    edit(
        [&](ReportTemplate& t) {
            ReportBand& b = bandRef(t, m_selected.band);
            ReportItem& it = b.items[m_selected.item];
            change(it);
            grown = geometry && fitInBand(it, b);
            return true;
        },
        false);
    // The bands below move down.
    if (grown)
        rebuild();
}

// The offset may push the item past an edge; fitInBand() stops it at the sides and lets the band
// grow downwards.
void ReportDesigner::moveSelected(double dx, double dy)
{
    editSelected(
        [&](ReportItem& it) {
            it.x += dx;
            it.y += dy;
        },
        true);
}

void ReportDesigner::resizeSelected(double dw, double dh)
{
    editSelected(
        [&](ReportItem& it) {
            it.w += dw;
            it.h += dh;
        },
        true);
}

void ReportDesigner::setSelectedText(const QString& text)
{
    editSelected([&](ReportItem& it) { it.text = text; }, false);
}

void ReportDesigner::setSelectedFont(const ReportFont& f)
{
    editSelected([&](ReportItem& it) { it.font = f; }, false);
}

void ReportDesigner::setSelectedAlign(ReportItem::HAlign align)
{
    editSelected([&](ReportItem& it) { it.align = align; }, false);
}

void ReportDesigner::useReference(const QString& reference)
{
    if (!m_selected.valid() || item(m_selected).kind != ReportItem::Kind::Text || reference.isEmpty())
        return;
    QString text = item(m_selected).text;
    const QString old = onlyReference(text);
    // With none or several references there is no single one to swap, so the new one goes at the
    // end: "[A]/[B]" with "[C]" becomes "[A]/[B][C]".
    if (old.isEmpty())
        text += reference;
    else
        text.replace(text.indexOf(old), old.size(), reference);
    setSelectedText(text);
}

void ReportDesigner::deleteSelected()
{
    if (!m_selected.valid())
        return;
    // Cleared before the edit, or rebuild() would select the item that takes over the deleted
    // one's number.
    const DesignItemRef gone = m_selected;
    m_selected = {};
    edit(
        [&](ReportTemplate& t) {
            bandRef(t, gone.band).items.removeAt(gone.item);
            return true;
        },
        true);
}

void ReportDesigner::addItem(const std::function<ReportItem(const ReportBand&)>& make)
{
    // A template without bands first gets a title band, which addBand() makes current. The new
    // item goes last in its band, so its number is the count taken before the edit.
    if (bandCount() == 0)
        addBand(BandKind::Title);
    const int b = qMax(0, m_currentBand);
    const int index = int(band(b).items.size());
    edit(
        [&](ReportTemplate& t) {
            ReportBand& rb = bandRef(t, b);
            ReportItem it = make(rb);
            clampToBand(it, rb);
            rb.items.append(it);
            return true;
        },
        true);
    selectItem({b, index});
}

void ReportDesigner::addText()
{
    addItem([this](const ReportBand& rb) {
        return reportText(0, 0, qMin(40.0, bandWidth()), qMin(5.0, qMax(kMinSize, rb.height)),
                          QStringLiteral("文本"));
    });
}

void ReportDesigner::addLine()
{
    addItem([this](const ReportBand& rb) { return reportLine(0, rb.height / 2, bandWidth()); });
}

void ReportDesigner::addBand(BandKind kind, const QString& dataSet)
{
    constexpr double kNewBandHeight = 8;
    edit(
        [&](ReportTemplate& t) {
            switch (kind) {
            case BandKind::Title:
                t.title.append(reportBand(kNewBandHeight, {}));
                return true;
            case BandKind::Data:
            case BandKind::DataHeader:
            case BandKind::DataFooter: {
                if (dataSet.isEmpty())
                    return false;
                ReportDataBand d;
                d.dataset = dataSet;
                d.band = reportBand(kNewBandHeight, {});
                t.data.append(d);
                return true;
            }
            case BandKind::Summary:
                t.summary.append(reportBand(kNewBandHeight, {}));
                return true;
            case BandKind::PageFooter:
                // A template holds one page footer; asking again adds nothing, and the search
                // below makes the existing one current.
                if (t.pageFooter)
                    return false;
                t.pageFooter = reportBand(kNewBandHeight, {});
                return true;
            }
            return false;
        },
        false);
    // The new band is the last of its kind.
    const QList<Slot> all = bandSlots();
    // Searching from the end finds it without working out its number: with two titles and one
    // plain data band, a third title is number 2 and the data band moves to 3.
    for (int b = int(all.size()) - 1; b >= 0; --b) {
        const bool dataKind =
            kind == BandKind::Data || kind == BandKind::DataHeader || kind == BandKind::DataFooter;
        if (all[b].kind == (dataKind ? BandKind::Data : kind)) {
            m_currentBand = b;
            break;
        }
    }
    m_selected = {};
    rebuild();
}

void ReportDesigner::setBandHeight(int b, double height)
{
    if (b < 0 || b >= bandCount())
        return;
    edit(
        [&](ReportTemplate& t) {
            ReportBand& rb = bandRef(t, b);
            // Items are shortened or moved up to suit: when a band goes from 8 to 4 mm, a text at
            // y 1 and 6 high ends at y 0 and 4 high.
            rb.height = tenth(qMax(1.0, height));
            // Items keep inside their band.
            for (ReportItem& it : rb.items)
                clampToBand(it, rb);
            return true;
        },
        true);
}

// Keeps no copy of the state it leaves, so an undo cannot itself be undone.
bool ReportDesigner::undo()
{
    if (m_undo.isEmpty())
        return false;
    m_template = m_undo.takeLast();
    rebuild();
    return true;
}

// Shows the template as it stands, saved or not; the report has its own copy, so sample values do
// not touch the one being edited.
void ReportDesigner::preview()
{
    Report report(m_template, m_path);
    if (m_sources.fillSample)
        m_sources.fillSample(report);
    report.preview(this);
}

bool ReportDesigner::save()
{
    QString error;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!saveTemplateFile(m_template, m_path, &error)) {
        MessageBox::showError(QStringLiteral("报表“") + m_path + QStringLiteral("”未能保存：") + error);
        return false;
    }
    // Taken only after the write succeeded, so a failed save leaves the earlier saved state
    // standing.
    m_saved = m_template;
    m_new = false;
    MessageBox::showMessage(QStringLiteral("保存成功！"));
    return true;
}

// Esc, the exit button and closing the window all end here. Cancel, or Yes followed by a failed
// save, keeps the dialog open; a template that did not load closes without a question.
void ReportDesigner::reject()
{
    if (m_open && isModified()) {
        const MessageBox::Button answer = MessageBox::show(
            QStringLiteral("系统提示"), QStringLiteral("报表已修改，是否保存？"), MessageBox::Icon::Question,
            MessageBox::Yes | MessageBox::No | MessageBox::Cancel);
        if (answer == MessageBox::Cancel || (answer == MessageBox::Yes && !save()))
            return;
    }
    QDialog::reject();
}

// True means the key is used up, even when nothing was selected or changed, so the arrows do not
// scroll the page. False leaves the key to its usual handling.
bool ReportDesigner::keyOnPage(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (ctrl && key == Qt::Key_Z) {
        undo();
        return true;
    }
    if (ctrl && key == Qt::Key_S) {
        save();
        return true;
    }
    if (key == Qt::Key_Delete) {
        deleteSelected();
        return true;
    }
    double dx = 0;
    double dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        return false;
    }
    // Ctrl gives the fine step, and Shift turns the move into a resize: Ctrl+Shift+Right makes the
    // item 0.1 mm wider.
    const double step = ctrl ? 0.1 : 1.0;
    if (modifiers & Qt::ShiftModifier)
        resizeSelected(dx * step, dy * step);
    else
        moveSelected(dx * step, dy * step);
    return true;
}

bool ReportDesigner::eventFilter(QObject* watched, QEvent* event)
{
    // Keys typed into the property fields do not match here, so Delete and the arrows keep their
    // usual meaning there.
    if ((watched == m_view || watched == m_view->viewport()) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (keyOnPage(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zd
