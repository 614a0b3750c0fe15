#pragma once

#include "exchange/ImportRun.h"
#include "exchange/WizardBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDaysawayDataMod;
class TStringAlignGrid;

// The modal "Data Import Wizard": the kind of data, the format and file, the mapping of source columns to
// the targets of the kind's import field file, add or replace, and a summary whose Next runs the import.
// The wizard reads the file itself; the plug-ins only name the formats.
class TfrmImport : public TWizardBase {
    Q_OBJECT
public:
    explicit TfrmImport(TDaysawayDataMod &dataMod, QWidget *owner = nullptr,
                        const QString &transferFolder = PluginFolder());
    ~TfrmImport() override;

    QLineEdit *txtImportFile = nullptr;
    QPushButton *spdFileBrowse = nullptr;
    TStringAlignGrid *grdFieldMap = nullptr;
    QComboBox *cboMapFields = nullptr;
    QPushButton *spdPrevRec = nullptr;
    QPushButton *spdNextRec = nullptr;
    QLabel *lblRecNumber = nullptr;
    QLabel *lblEncoding = nullptr;
    QRadioButton *btnAdd = nullptr;
    QRadioButton *btnReplace = nullptr;

    // The targets of the chosen kind, in file order.
    QList<TImportFieldClass> Targets;
    bool MapBuilt = false;
    int SampleIndex = 0;
    // The delimiter the source is read with: the tab, the typed character, or empty.
    QString Delimiter;

    void cboInfoTypeClick();
    void cboFileTypeClick() override;
    void LoadImportFields();
    void spdFileBrowseClick();
    bool OpenSourceFile();
    void CloseSourceFile();
    void FillFieldMap();
    void ShowSampleRecord(int index);
    void spdRecClick(bool next);
    // A click in the mapping grid: the target box over column 2 of the row.
    void grdFieldMapClick(int row);
    void FillMapCombo(int row);
    // The box's choice for its row; false when it was refused.
    bool cboMapFieldsChange();
    // A pick from the box's list: the row takes it and the grid moves on to the next row.
    void MapFieldPicked();
    // Leaving the box without a choice: it hides, and the row keeps the target it shows.
    void cboMapFieldsExit();
    bool CheckRequiredMappings();
    QString BuildSummary() const override;
    void RunImport();

    int ImportKind() const;
    // The wizard's choices as the run takes them.
    TImportSettings Settings() const;

protected:
    void RunWizard() override { RunImport(); }
    QString RunCaption() const override;
    bool LeavePageForward(int page) override;
    bool LeavePageBack(int page) override;
    void FormCreate() override;
    void FormActivate() override;
    void FormDestroy() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsDBase() const;
    // What the mapping was built for: a change of any part means a new mapping.
    QString SourceKey() const;
    void UpdateRecordButtons();
    // Widths for the mapping columns when none were remembered: each heading and its content whole.
    void SizeMappingColumns();
    // The mapping page as wide as its three columns: the wizard opens no narrower.
    void FitMappingPage();

    TDaysawayDataMod &m_dataMod;
    std::unique_ptr<TImportSource> m_source;
    QList<QStringList> m_samples; // the records read so far, for stepping back
    QList<int> m_sampleNumbers;
    bool m_sourceAtEnd = false;
    QString m_mapKey;
    int m_comboRow = -1;
    QWidget *m_mapListFrame = nullptr; // the frame of the box's open list
};

// The main window's import command: the wizard under the exclusive-operation lock, the tables shared
// again afterwards. True when the wizard ended with OK.
bool RunImportCommand(TDaysawayDataMod &dataMod, QWidget *owner);
