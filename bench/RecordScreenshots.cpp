// Writes pictures of the record windows for a small office under the German locale (dates "dd.mm.yyyy",
// a decimal comma): the six list windows, the four edit dialogs, every page of the employee editor and of
// the benefit-policy wizard, and the report options of every report, each at the size it opens at. Run it
// on a real display (an X server), e.g. `xvfb-run -a -s "-screen 0 1366x768x24" env QT_QPA_PLATFORM=xcb
// bench/screenshot_records docs/screenshots`, or through scripts/screenshot-records; the argument is the
// folder the PNG files go to. Each line it prints names a picture and the captions in it that its text
// does not fit (none when all is well); the exit code is 2 when any caption is cut.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QTextStream>

#include <functional>
#include <memory>

#include "bench/BenchWindow.h"
#include "core/AppGlobals.h"
#include "core/records/TBenefit.h"
#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "core/records/TUserField.h"
#include "core/records/UserRights.h"
#include "reports/Selection.h"
#include "support/MessageRecorder.h"
#include "support/SettingsSandbox.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "forms/ScreenMetrics.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/QMHeaderDesign.h"
#include "windows/records/Benefits.h"
#include "windows/records/BenefitWizard.h"
#include "windows/records/DeptRec.h"
#include "windows/records/Depts.h"
#include "windows/records/EmpRec.h"
#include "windows/records/Emps.h"
#include "windows/records/FieldRec.h"
#include "windows/records/Fields.h"
#include "windows/records/ReasonRec.h"
#include "windows/records/Reasons.h"
#include "windows/records/UserRec.h"
#include "windows/records/Users.h"

namespace {

// Both the signed-in user and the owner of the record locks; it matches the first row of Users.
const QString Admin = QStringLiteral("admin");

// Fills the tables with fixed ids that the rows use to point at each other. main() opens records
// by the same ids (reason 3, department 2, field 2, user 2, employee 1, policy 1), so renumbering
// a row here means changing it there too.
void BuildOffice(db::Database &data)
{
    // The managers 1 and 3 are employees inserted further down; 0 matches no employee.
    ExecSql(data, QStringLiteral("insert into Dept (DeptID, DeptName, DeptCode, ActiveFlag, ManagerID) values "
                                 "(1, 'Accounts & Payroll', 'ACC', 1, 1), (2, 'Warehouse and Dispatch', 'WHS', 1, 3), "
                                 "(3, 'Customer Service', 'CS', 0, 0)"));
    // DisplayColor keeps red in the low byte and blue in the high one: 255 is full red, 32768
    // (0x008000) a half green, 8388608 (0x800000) a half blue and 8421376 (0x808000) green and
    // blue together.
    ExecSql(data, QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor, PolicyFlag) values "
                                 "(1, 'Vacation', 1, 32768, 1), (2, 'Sick', 1, 255, 1), "
                                 "(3, 'Bereavement and Family Leave', 1, 8388608, 0), (4, 'Jury Duty', 1, 8421376, 0)"));
    ExecSql(data, QStringLiteral("insert into BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                                 "RateIncrease, DefaultPolicy) values (1, 1, 'Standard', 'C', 'Y', 'E', 1), "
                                 "(2, 1, 'Management', 'A', 'M', 'B', 0), (3, 2, 'Standard', 'U', 'Y', 'E', 1)"));
    // The bands of policy 1 join up in months, 0 to 60, 60 to 120 and 120 to 960, each starting
    // where the one before ends. The wizard is opened on this policy.
    ExecSql(data, QStringLiteral("insert into BenefitDetail (PolicyID, StartMonths, DisplayStartPeriod, EndMonths, "
                                 "DisplayEndPeriod, EarnedHours, DisplayEarnedHours, DisplayEarnedPeriod, "
                                 "CarryOverHours, MaximumHours) values "
                                 "(1, 0, 'Y', 60, 'Y', 80.5, 80.5, 'Y', 40, 0), (1, 60, 'Y', 120, 'Y', 120, 120, 'Y', 40, 200), "
                                 "(1, 120, 'Y', 960, 'Y', 160, 160, 'Y', 80, 240), (2, 0, 'M', 960, 'Y', 120, 120, 'Y', 40, 0), "
                                 "(3, 0, 'M', 960, 'Y', 48, 48, 'Y', 0, 96)"));
    ExecSql(data, QStringLiteral("insert into Field (FieldID, FieldDesc, ActiveFlag) values (1, 'Badge Number', 1), "
                                 "(2, 'Emergency Contact Phone', 1), (3, 'Locker', 0)"));
    ExecSql(data, QStringLiteral("insert into Employee (EmpID, LastName, FirstName, EmpCode, StartDate, EndDate, ActiveFlag, "
                                 "EligibleFlag, DeptID) values "
                                 "(1, 'Okafor', 'Grace', 'E-1042', '2017-03-15', null, 1, 1, 1), "
                                 "(2, 'Schmidt-Hartmann', 'Wilhelmina', 'E-1077', '2019-11-04', null, 1, 1, 2), "
                                 "(3, 'Lindqvist', 'Per', 'E-1101', '2020-06-01', null, 1, 1, 2), "
                                 "(4, 'Moreau', 'Claire', 'E-0998', '2012-01-09', '2023-08-31', 1, 0, 1)"));
    ExecSql(data, QStringLiteral("insert into EmpBenefit (EmpID, ReasonID, PolicyID) values (1, 1, 1), (1, 2, 3)"));
    // 1234.5 is long enough to need both a thousands separator and a decimal one.
    ExecSql(data, QStringLiteral("insert into EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) values "
                                 "(1, 1, 16, '2017-03-15'), (1, 2, 1234.5, '2017-03-15')"));
    ExecSql(data, QStringLiteral("insert into EmpField (EmpID, FieldID, FieldValue) values (1, 1, 'B-17'), "
                                 "(1, 2, '+49 30 1234567')"));
    // Users 2 and 3 belong to the employees of the same number; admin has EmpID 0, which no
    // employee has.
    ExecSql(data, QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values (1, 'admin', 'A', 0), "
                                 "(2, 'wschmidt-hartmann', 'M', 2), (3, 'plindqvist', 'E', 3)"));
}

// Decides which widgets CutTexts() measures by their size hint. Push buttons, edits and combo
// boxes are left out, so a cut text in one of those does not change the exit code.
bool IsCaption(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w);
}

// Call it only for a widget IsCaption() accepts: what is not a label is cast to a button without a
// check, which holds for check boxes and radio buttons.
QString CaptionText(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    return static_cast<const QAbstractButton *>(w)->text();
}

// The shown captions narrower than their text, and the header sections narrower than their heading.
QStringList CutTexts(const QWidget &window)
{
    QStringList cut;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        // Widgets on a page not in view are skipped, so a window has to be on screen before it is
        // measured, and each page of an editor needs a call of its own.
        if (!w->isVisible())
            continue;
        // The size hint is the width the caption asks for: a label 90 wide with a hint of 104 is
        // listed.
        if (IsCaption(w) && !CaptionText(w).isEmpty() && w->width() < w->sizeHint().width())
            cut << CaptionText(w);
        if (const auto *header = qobject_cast<const TQMCustomHeaderControl *>(w)) {
            const QFontMetrics metrics(header->font());
            int right = 0;
            // `right` is the right edge of the section so far. With sections of 120, 80 and 60 in
            // a header 240 wide, the third ends at 260 and is listed even if its heading fits its
            // own room.
            for (int i = 0; i < header->Sections().Count(); ++i) {
                const TQMHeaderSection *section = header->Sections()[i];
                right += section->Width();
                const int room = header->SectionTextRect(i).width(); // beside the sort arrow, if any
                // elidedText() gives the text back unchanged when it fits, so a difference means
                // the heading would be shortened.
                if (metrics.elidedText(section->Text(), Qt::ElideRight, room) != section->Text() || right > header->width())
                    cut << section->Text();
            }
        }
    }
    return cut;
}

// Takes the pictures and remembers the outcome of the whole run. The two flags are set and never
// cleared, so one bad picture among many still decides the exit code.
class Camera {
public:
    explicit Camera(const QDir &folder) : m_folder(folder) {}

    // Shows the window (already shown ones stay), lets it settle and saves it as `name`.png.
    bool Take(QWidget &window, const QString &name)
    {
        if (!window.isVisible())
            window.show();
        Settle(300);
        const QString file = m_folder.filePath(name + QStringLiteral(".png"));
        // A picture that cannot be written is not measured either. The callers here ignore the
        // result, so the run goes on with the next picture and the failure shows in the exit code.
        if (!window.grab().save(file)) {
            m_err << "could not write " << file << "\n";
            m_failed = true;
            return false;
        }
        const QStringList cut = CutTexts(window);
        m_out << name << ".png " << window.width() << "x" << window.height() << ": "
              << (cut.isEmpty() ? QStringLiteral("nothing cut") : QStringLiteral("cut: ") + cut.join(QStringLiteral(" | ")))
              << "\n";
        // Flushed after each picture, so the lines so far are out even if a later window brings
        // the program down.
        m_out.flush();
        m_cut = m_cut || !cut.isEmpty();
        return true;
    }
    // A failed write outranks a cut caption: with both, the code is 1.
    int ExitCode() const { return m_failed ? 1 : m_cut ? 2 : 0; }

private:
    QDir m_folder;
    QTextStream m_out{stdout};
    QTextStream m_err{stderr};
    bool m_failed = false;
    bool m_cut = false;
};

template <typename List> void ShootList(Camera &camera, const QString &name)
{
    List list;
    camera.Take(list, QStringLiteral("list-") + name);
    list.hide();
}

// An edit dialog on record `id` of the record class R, loaded and locked as a list window hands it over.
template <typename Dialog, typename Record> void ShootEditor(Camera &camera, const QString &name, int Record::*key, int id)
{
    Record record;
    // Load() takes no id, so the key has to be in the record first. The member pointer lets one
    // function serve records whose keys have different names.
    record.*key = id;
    record.Load();
    record.Lock(Admin);
    {
        // The dialog is given the record's address, so it lives in a block of its own and is gone
        // before the record is unlocked and destroyed.
        Dialog dialog;
        dialog.SetRecord(&record);
        camera.Take(dialog, QStringLiteral("edit-") + name);
        dialog.hide();
    }
    record.Unlock(Admin);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    // The folder is not created here; if it does not exist, the saves fail and the exit code is 1.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // Set before any window is built: a QLocale made without arguments copies the default of that
    // moment, so a later change would not reach those already made.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    InitScreenMetrics();
    SettingsSandbox settings;
    TestDatabase fixture;
    if (!fixture.Open()) {
        err << "could not open a data folder\n";
        return 1;
    }
    BuildOffice(fixture.DataMod().DaysawayDB);
    CurrentUserName = Admin;
    UserRights = 2047;
    NoPrinter = false;
    DateDisplayFormat = QStringLiteral("dd.mm.yyyy");
    HourDisplayFormat = QStringLiteral("#,##0.00");
    MessageRecorder messages;
    Camera camera(folder);

    ShootList<TfrmReasons>(camera, QStringLiteral("reasons"));
    ShootList<TfrmDepts>(camera, QStringLiteral("departments"));
    ShootList<TfrmFields>(camera, QStringLiteral("data-items"));
    ShootList<TfrmEmps>(camera, QStringLiteral("employees"));
    ShootList<TfrmBenefits>(camera, QStringLiteral("benefit-policies"));
    ShootList<TfrmUsers>(camera, QStringLiteral("users"));

    // The ids pick rows from BuildOffice(): 'Bereavement and Family Leave', the warehouse managed
    // by employee 3, 'Emergency Contact Phone' and the user tied to employee 2.
    ShootEditor<TfrmReasonRec, TReasonRecClass>(camera, QStringLiteral("reason"), &TReasonRecClass::ReasonID, 3);
    ShootEditor<TfrmDeptRec, TDeptRecClass>(camera, QStringLiteral("department"), &TDeptRecClass::DeptID, 2);
    ShootEditor<TfrmFieldRec, TUserFieldRecClass>(camera, QStringLiteral("data-item"), &TUserFieldRecClass::FieldID, 2);
    ShootEditor<TfrmUserRec, TUserRecClass>(camera, QStringLiteral("user"), &TUserRecClass::UserID, 2);

    // Employee 1 is the one with rows in EmpBenefit, EmpAccrual and EmpField; another id would
    // leave the editor without that data.
    TEmployeeRecClass employee;
    employee.EmpID = 1;
    employee.Load();
    employee.Lock(Admin);
    {
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.show();
        // Pages count from 1 here. The editor stays open throughout, so Take() only settles, saves
        // and measures the page just turned to.
        for (int page = 1; page <= 5; ++page) {
            editor.ShowPage(page);
            camera.Take(editor, QStringLiteral("employee-editor-page%1").arg(page));
        }
        editor.hide();
    }
    employee.Unlock(Admin);

    TBenefitRecClass policy;
    policy.PolicyID = 1;
    policy.Load();
    policy.Lock(Admin);
    {
        TfrmBenefitWizard wizard;
        wizard.SetPolicy(&policy);
        wizard.show();
        // every page and every band up to the summary; a refused Next ends the walk
        int last = -1;
        // The limit of 10 ends the walk even if the wizard keeps moving without reaching page 3. A
        // policy with many more bands would need a higher one.
        for (int presses = 0; presses < 10; ++presses) {
            // Page and band in one number: page 2 with band index 1 gives 201. Two places differ
            // as long as the band index stays below 100, and the starting -1 equals none of them.
            const int step = wizard.PageIndex() * 100 + wizard.BandIndex();
            if (step == last)
                break;
            last = step;
            // BandIndex() counts from 0 and the file names from 1, so index 0 is saved as
            // policy-wizard-page2-band1.png.
            camera.Take(wizard, wizard.PageIndex() == 2 ? QStringLiteral("policy-wizard-page2-band%1").arg(wizard.BandIndex() + 1)
                                                        : QStringLiteral("policy-wizard-page%1").arg(wizard.PageIndex()));
            // Leaves after the picture but before another Next, so the wizard is never pressed
            // past its summary.
            if (wizard.PageIndex() == 3)
                break;
            // Calls the button's handler directly. If the wizard stays where it is, the next turn
            // finds the same step and stops before taking that picture twice.
            wizard.cmdNextClick();
        }
        wizard.hide();
    }
    policy.Unlock(Admin);

    for (const char *key : {"Daysaway", "Calendar", "Balances", "Department", "EmpInfo", "PolicyDetail"}) {
        // A new dialog for each report, so no choice made for one carries over to the next.
        TfrmSelection dialog;
        dialog.SetupForReport(QString::fromLatin1(key));
        camera.Take(dialog, QStringLiteral("report-options-") + QString::fromLatin1(key).toLower());
        // The dialog is still shown from the first picture, so the second catches what this click
        // changed. "EmpInfo" gives report-options-empinfo.png and
        // report-options-empinfo-second.png.
        dialog.btnDepts->click();
        camera.Take(dialog, QStringLiteral("report-options-") + QString::fromLatin1(key).toLower() + QStringLiteral("-second"));
        dialog.hide();
    }
    return camera.ExitCode();
}
