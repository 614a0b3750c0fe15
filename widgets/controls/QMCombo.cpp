#include "widgets/controls/QMCombo.h"

#include "widgets/controls/NameItems.h"

namespace {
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
    for (int i = 0; i < count(); ++i)
        if (itemData(i, ItemDataRole).isValid() && GetItemData(i) == data)
            return i;
    return -1;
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
