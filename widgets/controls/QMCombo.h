#pragma once

#include <QComboBox>
#include <QListWidget>

// Drop-down and list boxes of records. Each line carries the record id as its 32-bit item data; 0 marks
// a line such as "<No Department>" that stands for no record. Asking for a line that does not exist
// (no selection: index -1) gives 0, "no record", rather than a stale or undefined id.
// A box narrower than its chosen line shows the line's start and an ellipsis, and its open list is as
// wide as its longest line.
class TQMComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TQMComboBox(QWidget *parent = nullptr);

    int AddItem(const QString &text, qint32 data = 0);
    void SetItemData(int index, qint32 value);
    qint32 GetItemData(int index) const;
    // The line carrying `data`, or -1.
    int IndexOfData(qint32 data) const;

    // The chosen line as the closed box shows it: whole, or cut with an ellipsis to the box's room.
    QString ShownText() const;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TQMListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TQMListBox(QWidget *parent = nullptr);

    int AddItem(const QString &text, qint32 data = 0);
    void SetItemData(int index, qint32 value);
    qint32 GetItemData(int index) const;
    int IndexOfData(qint32 data) const;
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }
};

// A list box whose lines have check boxes (the report options' reason list).
class TQMCheckListBox : public TQMListBox {
    Q_OBJECT
public:
    explicit TQMCheckListBox(QWidget *parent = nullptr);

    int AddItem(const QString &text, qint32 data = 0, bool checked = false);
    bool Checked(int index) const;
    void SetChecked(int index, bool value);
};
