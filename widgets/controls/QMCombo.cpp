/*
 * Fills drop-down and list boxes with lines that carry a 32-bit id, and finds the lines again by
 * that id. The three kinds of box keep the id in the same item role, so adding, changing, reading
 * and searching agree on where it lies. The drop-down also draws its own label: paintEvent has the
 * style draw the box and then the text that ShownText has cut to the field. The check list puts a
 * check state on top of the list box's lines.
 */
#include "widgets/controls/QMCombo.h"

#include "widgets/controls/NameItems.h"
#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {
// TQMComboBox::AddItem passes no role, and addItem stores its data under Qt::UserRole, so
// GetItemData finds those ids only while this role stays the same.
constexpr int ItemDataRole = Qt::UserRole;
}

TQMComboBox::TQMComboBox(QWidget *parent) : QComboBox(parent) {}

int TQMComboBox::AddItem(const QString &text, qint32 data)
{
    addItem(text, QVariant::fromValue<qint32>(data));
    return count() - 1;
}

void TQMComboBox::SetItemData(int index, qint32 value)
{
    if (index >= 0 && index < count())
        setItemData(index, QVariant::fromValue<qint32>(value), ItemDataRole);
}

qint32 TQMComboBox::GetItemData(int index) const
{
    if (index < 0 || index >= count())
        return 0;
    return itemData(index, ItemDataRole).value<qint32>();
}

int TQMComboBox::IndexOfData(qint32 data) const
{
    // A line without data reads as 0 in GetItemData, so the validity test keeps a search for 0
    // from stopping there. The first match wins when ids repeat.
    for (int i = 0; i < count(); ++i)
        if (itemData(i, ItemDataRole).isValid() && GetItemData(i) == data)
            return i;
    return -1;
}

QString TQMComboBox::ShownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The label starts after the icon: a 100 pixel field with a 16 pixel icon leaves 80 pixels,
    // and 78 once the margins below are taken off.
    if (!option.currentIcon.isNull())
        field.setLeft(field.left() + option.iconSize.width() + 4);
    // The style writes the label one pixel in from either side of the field.
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, qMax(0, field.width() - 2));
}

void TQMComboBox::paintEvent(QPaintEvent *event)
{
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TQMComboBox::showPopup()
{
    // Every line whole: the list grows past the box when a line needs it (the lines' own margins
    // included, as the list draws them).
    QAbstractItemView *list = view();
    // The scroll bar takes room from the lines only when there are more of them than the popup
    // shows at once.
    const int scrollBar = count() > maxVisibleItems() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) : 0;
    const int needed = list->sizeHintForColumn(modelColumn()) + 2 * list->frameWidth() + scrollBar;
    list->setMinimumWidth(qMax(width(), needed));
    QComboBox::showPopup();
}

TQMListBox::TQMListBox(QWidget *parent) : QListWidget(parent) {}

int TQMListBox::AddItem(const QString &text, qint32 data)
{
    auto *item = new TNameLine(text, this);
    item->setData(ItemDataRole, QVariant::fromValue<qint32>(data));
    return count() - 1;
}

void TQMListBox::SetItemData(int index, qint32 value)
{
    if (QListWidgetItem *it = item(index))
        it->setData(ItemDataRole, QVariant::fromValue<qint32>(value));
}

qint32 TQMListBox::GetItemData(int index) const
{
    const QListWidgetItem *it = (index >= 0 && index < count()) ? item(index) : nullptr;
    return it ? it->data(ItemDataRole).value<qint32>() : 0;
}

int TQMListBox::IndexOfData(qint32 data) const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(ItemDataRole).isValid() && GetItemData(i) == data)
            return i;
    return -1;
}

TQMCheckListBox::TQMCheckListBox(QWidget *parent) : TQMListBox(parent) {}

int TQMCheckListBox::AddItem(const QString &text, qint32 data, bool checked)
{
    const int index = TQMListBox::AddItem(text, data);
    QListWidgetItem *it = item(index);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return index;
}

bool TQMCheckListBox::Checked(int index) const
{
    // A line that was never given a check state reports Qt::Unchecked, so it gives false just as
    // an index out of range does.
    const QListWidgetItem *it = (index >= 0 && index < count()) ? item(index) : nullptr;
    return it && it->checkState() == Qt::Checked;
}

void TQMCheckListBox::SetChecked(int index, bool value)
{
    if (QListWidgetItem *it = item(index)) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    }
}
