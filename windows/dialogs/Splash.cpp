/*
 * Draws the program's picture in code, turns the file version into display text, and runs the
 * splash window that covers start-up. ShowStartupSplash makes the one splash and installs an
 * application-wide event filter. That filter, or an explicit call, ends in ReleaseStartupSplash,
 * which removes both. The window and the filter are each held in a function-local static QPointer,
 * so the free functions share them without owning them, and repeated calls find null. Inside the
 * window, ShowVersion splits the version into a plain line and a build, and FormActivate joins
 * them when BuildFlag is set.
 */
#include "windows/dialogs/Splash.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "forms/ScreenMetrics.h"

// --- version line ---------------------------------------------------------------------------------------------

QString ProgramFileVersion()
{
    // Qt knows the program's path only once the application object exists; before that the path is
    // empty.
    return GetVersionInfoString(QCoreApplication::applicationFilePath(), QStringLiteral("FileVersion"));
}

QString VersionLineText(const QString &fileVersion)
{
    const QString version = fileVersion.trimmed();
    if (version.isEmpty())
        return QString();
    const QStringList parts = version.split(QLatin1Char('.'));
    const QString major = parts.value(0);
    const QString minor = parts.value(1, QStringLiteral("0"));
    QString line = QStringLiteral("Version ") + major + QLatin1Char('.') + minor;
    bool numeric = false;
    // A missing or non-numeric third part fails the conversion and is left out, just like a
    // release of 0.
    const int release = parts.value(2).toInt(&numeric);
    if (numeric && release > 0)
        line += QLatin1Char('.') + parts.value(2);
    return line;
}

QString VersionBuildText(const QString &fileVersion)
{
    const QString version = fileVersion.trimmed();
    int point = -1;
    for (int i = 0; i < 3; ++i) {
        point = version.indexOf(QLatin1Char('.'), point + 1);
        if (point < 0)
            return QString();   // fewer than four parts: no build
    }
    return version.mid(point + 1, 15);
}

// All shapes are laid out on a 16 by 16 unit grid and multiplied by m, so the picture keeps its
// proportions at any size. At 96 pixels m is 6, and the page starts at (6, 12) and measures 84 by
// 78.
QPixmap ProgramIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal m = size / 16.0;
    // A calendar page: navy header with two rings, white body with a highlighted day.
    const QRectF page(1 * m, 2 * m, 14 * m, 13 * m);
    // The outline is 0.6 units wide and centred on the page's edge, so its inner half ends 0.3
    // units inside. That is where the header bar starts, at 1.3 and 2.3. The pen never gets
    // thinner than one pixel, so small icons keep an outline.
    painter.setPen(QPen(QColor(0, 0, 96), qMax<qreal>(1.0, m * 0.6)));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(page, 1.5 * m, 1.5 * m);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 128));
    painter.drawRect(QRectF(1.3 * m, 2.3 * m, 13.4 * m, 3.2 * m));
    painter.setBrush(QColor(192, 192, 192));
    painter.drawEllipse(QRectF(4 * m, 1 * m, 2 * m, 2.5 * m));
    painter.drawEllipse(QRectF(10 * m, 1 * m, 2 * m, 2.5 * m));
    painter.setBrush(QColor(200, 200, 220));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            painter.drawRect(QRectF((2.5 + col * 3) * m, (7 + row * 2.6) * m, 2 * m, 1.6 * m));
    }
    // Painted over the grey cell of row 1, column 2, with the same formula as the loop, so the two
    // must change together.
    painter.setBrush(QColor(204, 0, 0));
    painter.drawRect(QRectF((2.5 + 2 * 3) * m, (7 + 1 * 2.6) * m, 2 * m, 1.6 * m));
    return pixmap;
}

namespace {

// Everything here is in fixed pixels, fonts included, so the text keeps its place in the picture
// at every screen resolution.
QPixmap SplashPicture()
{
    const int w = TfrmSplash::PictureWidth;
    const int h = TfrmSplash::PictureHeight;
    QPixmap pixmap(w, h);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(235, 242, 255));
    sky.setColorAt(1.0, QColor(170, 195, 235));
    // A new QPixmap has undefined content; this fill covers all of it before anything else is
    // drawn.
    painter.fillRect(pixmap.rect(), sky);
    painter.setPen(QPen(QColor(0, 0, 128), 2));
    painter.setBrush(Qt::NoBrush);
    // A two-pixel pen reaches one pixel to each side of its line, so the inset of 1 keeps the
    // whole border inside the picture.
    painter.drawRect(QRectF(1, 1, w - 2, h - 2));
    painter.drawPixmap(24, 60, ProgramIconPixmap(96));

    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(38);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(QRect(130, 28, w - 140, 56), Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::fromLatin1(ApplicationTitle));
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(11);
    painter.setFont(small);
    painter.setPen(QColor(40, 40, 90));
    painter.drawText(QRect(10, h - 28, w - 20, 18), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("Employee leave records"));
    return pixmap;
}

// Does not own the window: the pointer turns null by itself if the splash is destroyed elsewhere.
QPointer<TfrmSplash> &StartupSplashSlot()
{
    static QPointer<TfrmSplash> splash;
    return splash;
}

// The start-up splash stays on top of every window: a question or message of the start-up (the
// data-folder dialog, a folder browser, an error box) would open under it. The first modal window that
// shows releases it.
class TSplashGuard : public QObject {
public:
    using QObject::QObject;
    // Installed on the application, so it sees the events of other objects too; the widget test
    // comes before the static_cast for that reason. It returns false so that the Show event still
    // reaches its window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->isModal() && widget != StartupSplashSlot().data())
                ReleaseStartupSplash();
        }
        return false;
    }
};

// The guard is a child of the application object and dies with it at the latest; the pointer then
// reads null.
QPointer<TSplashGuard> &SplashGuardSlot()
{
    static QPointer<TSplashGuard> guard;
    return guard;
}

} // namespace

// --- TfrmSplash ---------------------------------------------------------------------------------------------

TfrmSplash::TfrmSplash(QWidget *owner)
    : TForm(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setPixmap(SplashPicture());
    m_image->setGeometry(0, 0, PictureWidth, PictureHeight);

    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_edition = new QLabel(this);
    m_edition->setObjectName(QStringLiteral("lblEdition"));
    for (QLabel *label : {m_version, m_edition}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setAutoFillBackground(false);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
        label->setPalette(palette);
        label->raise();
    }
    FinishCreate();
}

TfrmSplash::~TfrmSplash()
{
    // Started from this destructor because virtual calls made in the base destructor no longer
    // reach this class.
    RunFormDestroy();
}

void TfrmSplash::FormCreate()
{
    // The data modules open next, which can take a while.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_edition->setText(QStringLiteral("Administrator"));
    ShowVersion(ProgramFileVersion());
    PlaceLabels();
    // The size is not scaled, since the picture is a fixed-size pixmap.
    setFixedSize(PictureWidth, PictureHeight);
}

// Puts the plain line on the label. The build is added only by FormActivate, so a call after
// activation shows the line without it until the next activation.
void TfrmSplash::ShowVersion(const QString &fileVersion)
{
    m_versionLine = VersionLineText(fileVersion);
    m_build = VersionBuildText(fileVersion);
    m_version->setText(m_versionLine);
}

void TfrmSplash::PlaceLabels()
{
    int left = 144;
    int width = 209;
    if (!IsScreen96DPI()) {
        // Left goes through the inverse of the width's scaling to make room for a wider label.
        // With left at 96, the cap below allows at most 366 - 96 = 270 pixels.
        left = UnscaleByDPI(144);
        width = ScaleByDPI(209);
    }
    // The picture does not scale, so a scaled label must still end inside it.
    width = qMin(width, PictureWidth - left);
    const struct {
        QLabel *label;
        int top;
        int points;
    } places[] = {{m_version, 100, 11}, {m_edition, 125, 14}};
    for (const auto &place : places) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(place.points);
        font.setBold(true);
        // The font is set first because the label's height is then taken from its sizeHint, which
        // depends on it.
        place.label->setFont(font);
        place.label->setGeometry(left, place.top, width, place.label->sizeHint().height());
    }
}

void TfrmSplash::FormActivate()
{
    // Built from the plain line each time, so a second activation does not add the build twice.
    QString line = m_versionLine;
    if (BuildFlag && !m_build.isEmpty())
        line += QStringLiteral("   Build ") + m_build;
    m_version->setText(line);
}

// --- the start-up splash ---------------------------------------------------------------------------------------

TfrmSplash *ShowStartupSplash()
{
    // At most one start-up splash exists: an earlier one goes before the new one is made.
    ReleaseStartupSplash();
    auto *splash = new TfrmSplash(nullptr);
    // Must be set before show, as FormActivate reads it.
    splash->BuildFlag = false;
    StartupSplashSlot() = splash;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        splash->move(screen->availableGeometry().center() - splash->rect().center());
    splash->show();
    // Paints immediately, without waiting for an event loop that may not be running yet.
    splash->repaint();
    if (!SplashGuardSlot() && qApp) {
        SplashGuardSlot() = new TSplashGuard(qApp);
        qApp->installEventFilter(SplashGuardSlot().data());
    }
    return splash;
}

TfrmSplash *StartupSplash()
{
    return StartupSplashSlot().data();
}

// Repaints at once, even while start-up work blocks the event loop; does nothing without a splash.
void RepaintStartupSplash()
{
    if (TfrmSplash *splash = StartupSplash())
        splash->repaint();
}

void ReleaseStartupSplash()
{
    if (TSplashGuard *guard = SplashGuardSlot().data()) {
        // Cleared first, so a nested call skips this block.
        SplashGuardSlot().clear();
        guard->deleteLater(); // it may be running this very call
        if (qApp)
            qApp->removeEventFilter(guard);
    }
    QPointer<TfrmSplash> &slot = StartupSplashSlot();
    if (TfrmSplash *splash = slot.data()) {
        // Emptied before the window is hidden, so code that runs during the hiding already finds
        // no splash.
        slot.clear();
        splash->hide();
        splash->Release();
    }
}
