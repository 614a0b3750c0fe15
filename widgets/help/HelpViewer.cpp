#include "widgets/help/HelpViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include "core/AppMessage.h"
#include "core/help/HelpContexts.h"
#include "platform/system/SystemServices.h"
#include "core/settings/SupportContacts.h"
#include "widgets/help/HelpContext.h"
#include "widgets/help/HelpWindow.h"

namespace {

void ReportHelpFailure(const QString &content)
{
    AppMessageDlg(QStringLiteral("Help not available"), content, mtWarning, mbOK);
}

// Replaces the text of the element with this id; the element's own tag and attributes stay.
void FillElement(QString &page, const QString &id, const QString &html)
{
    const QRegularExpression element(QStringLiteral("(<(\\w+)[^>]*\\bid=\"%1\"[^>]*>)(.*?)(</\\2>)")
                                         .arg(QRegularExpression::escape(id)),
                                     QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = element.match(page);
    if (!match.hasMatch())
        return;
    page.replace(match.capturedStart(3), match.capturedLength(3), html);
}

} // namespace

QString SupportPageCopyPath()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        cache = QDir::tempPath();
    return QDir(cache).filePath(QStringLiteral("help/") + QLatin1String(TechSupportPage));
}

bool WriteSupportPage(const QString &target)
{
    QFile source(QDir(HelpFolder()).filePath(QLatin1String(TechSupportPage)));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QString page = QString::fromUtf8(source.readAll());
    source.close();

    // The settings are the installation's text: shown as text, never as markup, and the address only as
    // the address of a new mail.
    const QString email = SupportEmailAddress();
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(email);
    FillElement(page, QStringLiteral("support-email"),
                QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(mail.toString(QUrl::FullyEncoded).toHtmlEscaped(), email.toHtmlEscaped()));
    FillElement(page, QStringLiteral("support-fax"), SupportFaxNumber().toHtmlEscaped());
    FillElement(page, QStringLiteral("support-voice-mail"), SupportVoiceMailNumber().toHtmlEscaped());
    // The copy lives elsewhere; its links and style sheet are those of the help folder.
    const QString base = QUrl::fromLocalFile(QDir(HelpFolder()).absolutePath() + QLatin1Char('/')).toString(QUrl::FullyEncoded);
    page.replace(QRegularExpression(QStringLiteral("<head>"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("<head>\n<base href=\"%1\" />").arg(base.toHtmlEscaped()));

    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return false;
    copy.write(page.toUtf8());
    return copy.commit();
}

bool OpenHelpContext(int context)
{
    const THelpTopic topic = HelpTopicFor(context);
    const QString path = QDir(HelpFolder()).filePath(topic.Page);
    if (!QFileInfo::exists(path)) {
        ReportHelpFailure(QStringLiteral("The help page \"%1\" was not found.  The program's help pages belong in the "
                                         "folder \"%2\".")
                              .arg(topic.Page, QDir::toNativeSeparators(HelpFolder())));
        return false;
    }
    QUrl url = HelpUrl(topic);
    if (context == TechSupportHelpContext) {
        // Shown with the installation's own contact lines; the plain page when no copy can be written.
        const QString copy = SupportPageCopyPath();
        if (WriteSupportPage(copy)) {
            url = QUrl::fromLocalFile(copy);
            url.setFragment(topic.Anchor);
        }
    }
    // The user's browser only where the desktop names a graphical one: the opener ends with success even
    // when it hands the page to a console browser or shows nothing. Everywhere else, and when the browser
    // fails to start (one that refuses to run as root), the program's own help window shows the page.
    const auto showHere = [url] { THelpWindow::ShowAt(url); };
    if (!GraphicalBrowserInstalled() || !ShellOpen(url.toString(QUrl::FullyEncoded), showHere))
        showHere();
    return true;
}

void InstallHelpViewer()
{
    SetHelpContextHandler([](int context) { OpenHelpContext(context); });
    SetMessageHelpHandler([](int context) { ShowHelpContext(context); });
}

void ShowHelpContents()
{
    ShowHelpContext(HelpContentsContext);
}

void ShowQuickStart()
{
    ShowHelpContext(QuickStartHelpContext);
}

void ShowTechnicalSupport()
{
    ShowHelpContext(TechSupportHelpContext);
}
