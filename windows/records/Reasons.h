/*
 * Ties the editable list window to the leave-reason record by answering the base's questions about
 * record, ID, texts and help page, and by colouring the first column.
 */
#pragma once

#include "core/records/TReason.h"
#include "windows/records/EditableList.h"

// The list of leave reasons; column 0 shows each reason in its display colour.
class TfrmReasons : public TfrmEditableList {
    Q_OBJECT
public:
    explicit TfrmReasons(QWidget *owner = nullptr);
    ~TfrmReasons() override;

protected:
    TSQLRecClass &Record() override { return m_record; }
    int RecordID() const override { return m_record.ReasonID; }
    void SetRecordID(int id) override { m_record.ReasonID = id; }
    void LoadRecord() override { m_record.Load(); }
    int RunEditWindow() override;
    bool FillGrid() override;
    QString MissingTitle() const override;
    QString MissingText() const override;
    QString DeleteErrorTitle() const override;
    bool RefreshAfterDeleteError() const override { return true; }
    QChar RestoreKind() const override { return u'R'; }
    QString PrintKey() const override { return QStringLiteral("ReasonList"); }
    int HelpContext() const override { return 110; }
    void DrawCellText(QPainter *painter, int col, int row, const QRect &rect, bool highlighted) override;

private:
    // RunEditWindow hands the dialog this member's address, so the dialog's edits land here and
    // the record has to outlive it.
    TReasonRecClass m_record;
};
