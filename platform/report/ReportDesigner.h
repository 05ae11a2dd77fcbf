#pragma once

#include "platform/report/ReportTemplate.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace zd {

class Report;
class DesignItem;

// What the program that fills a template offers it: the references an item may show, the datasets
// a data band may list, and sample values for the preview.
struct ReportDesignSources
{
    struct Field
    {
        QString reference; // "[会员卡号]", "[DS1.S_Name]"
        QString caption;   // what it is, for the list
    };
    QList<Field> fields;
    QStringList dataSets;
    std::function<void(Report&)> fillSample;
};

// An item of the template: its band in the designer's band order and its place in that band.
struct DesignItemRef
{
    int band = -1;
    int item = -1;

    bool valid() const { return band >= 0 && item >= 0; }
    bool operator==(const DesignItemRef&) const = default;
};

// The template designer: the page at scale with its bands one below the other and their items,
// which the mouse and the keys move and size (arrows move by 1 mm, with Ctrl by 0.1 mm; with Shift
// they size; Delete removes; Ctrl+Z undoes). The panel beside the page edits the selected item's
// text, font and alignment and puts a variable or field into it. Every edit is one undo step.
// An item moved or sized below its band makes the band taller. Measures are millimetres,
// rounded to 0.1.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    enum class BandKind
    {
        Title,
        DataHeader,
        Data,
        DataFooter,
        Summary,
        PageFooter
    };
    static constexpr int kUndoSteps = 100;

    // The template of that file; a missing file gives an empty template of the paper, named after
    // the file, that saves under it. A file that is unreadable or not ours shows its message and
    // opens nothing: isOpen() is false.
    ReportDesigner(const QString& path, ReportPage::Paper paper, ReportDesignSources sources,
                   QWidget* parent = nullptr);
    ~ReportDesigner() override;

    bool isOpen() const { return m_open; }
    // True when the file did not exist and nothing has been saved yet.
    bool isNew() const { return m_new; }
    const ReportTemplate& reportTemplate() const { return m_template; }
    const QString& path() const { return m_path; }
    bool isModified() const { return m_template != m_saved; }

    int bandCount() const;
    // "标题栏1", "表头 DS1", "数据栏 DS1", "表尾 DS1", "汇总栏1", "页脚栏".
    QString bandCaption(int band) const;
    BandKind bandKind(int band) const;
    const ReportBand& band(int band) const;
    const ReportItem& item(DesignItemRef ref) const;
    // The first item of any band whose text contains the text, or an invalid ref.
    DesignItemRef findItem(const QString& text) const;

    DesignItemRef selectedItem() const { return m_selected; }
    void selectItem(DesignItemRef ref);
    // The band new items go into: the selected item's, else the one last clicked.
    int currentBand() const { return m_currentBand; }
    void setCurrentBand(int band);

    // Edits of the selected item; nothing without one.
    void moveSelected(double dx, double dy);
    void resizeSelected(double dw, double dh);
    void setSelectedText(const QString& text);
    void setSelectedFont(const ReportFont& font);
    void setSelectedAlign(ReportItem::HAlign align);
    // The selected text item shows this reference: it takes the place of the one reference the
    // text holds, else it goes at the end.
    void useReference(const QString& reference);
    void deleteSelected();
    // New items in the current band (a title band is made when there is none), selected.
    void addText();
    void addLine();
    // A new band at the end of its kind; a data band lists that dataset. It becomes current.
    void addBand(BandKind kind, const QString& dataSet = QString());
    void setBandHeight(int band, double height);
    // The edit before the last, back; false when there is none.
    bool undo();
    bool canUndo() const { return !m_undo.isEmpty(); }

    // The template with the sample values, in the preview window.
    void preview();
    // Writes the file; false after a message when it could not.
    bool save();
    // Esc and "退出": a changed template asks whether to save first.
    void reject() override;

    QGraphicsView* view() const { return m_view; }
    QListWidget* fieldList() const { return m_fields; }
    QLineEdit* textEdit() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DesignItem;
    struct Slot
    {
        BandKind kind;
        int index; // in its list: title or summary band, data band
    };
    QList<Slot> bandSlots() const;
    ReportBand& bandRef(ReportTemplate& t, int band) const;
    ReportItem* selectedItemRef();
    double bandWidth() const;
    // Replaces the template by an edited copy as one undo step, then shows it.
    void edit(const std::function<bool(ReportTemplate&)>& change, bool rebuild);
    // The same for the selected item: a change of place or size (any item, kept inside its band),
    // else of what a text item shows.
    void editSelected(const std::function<void(ReportItem&)>& change, bool geometry);
    // A new item in the current band, selected.
    void addItem(const std::function<ReportItem(const ReportBand&)>& make);
    void rebuild();
    void syncSelected();
    void markCurrentBand();
    void showProperties();
    void sceneSelectionChanged();
    // From the mouse: the item was dragged or sized to this place.
    void itemPlaced(DesignItemRef ref, const QRectF& rect);
    void clampToBand(ReportItem& item, const ReportBand& band) const;
    // An item moved or sized: kept within the band's width, the band made taller when the item
    // reaches below it. True when the band grew.
    bool fitInBand(ReportItem& item, ReportBand& band) const;
    bool keyOnPage(int key, Qt::KeyboardModifiers modifiers);

    QString m_path;
    ReportDesignSources m_sources;
    ReportTemplate m_template;
    ReportTemplate m_saved;
    QList<ReportTemplate> m_undo;
    bool m_open = false;
    bool m_new = false;
    bool m_showing = false; // filling the panel from the selection, not editing
    DesignItemRef m_selected;
    int m_currentBand = -1;
    QList<QList<DesignItem*>> m_graphics;
    QList<QPair<QGraphicsRectItem*, QGraphicsSimpleTextItem*>> m_bands;

    QGraphicsScene* m_scene;
    QGraphicsView* m_view;
    QLineEdit* m_text;
    QListWidget* m_fields;
    QFontComboBox* m_family;
    QDoubleSpinBox* m_size;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_underline;
    QComboBox* m_align;
    QDoubleSpinBox* m_bandHeight;
    QLabel* m_position;
    QToolButton* m_addBand;
};

} // namespace zd
