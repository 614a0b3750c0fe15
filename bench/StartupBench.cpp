// Starts the real program on the bench data folder and times how long until its main window is on the
// screen: from the start of the process to the window being mapped on a private virtual X server, before
// the start timer of the main window runs. Next to it, the data file's checks through the sqlite3 library
// on the same file: the quick check of the whole file (plain and through a memory map), the full integrity
// check, and the quick check table by table as the start-up runs it.
//
// The window is waited for through the X server's own events (the map of a window with the main window's
// title), so that the wait takes no time from the program it times; without a connection to the server
// it falls back to asking xwininfo over and over.
//
// BENCH_EMPLOYEES=<n> (default 1,000); the first argument is the number of starts (5 by default);
// BENCH_COPY=<file> keeps a copy of the data file there. BENCH_UNDER_COPY=1 starts a copy, waits for its
// presence slot and then times every start as a second copy, next to two bare windows with the same title
// (each a process of its own started the same way, on the same display and platform plug-in, in turns):
// a plain QWidget, and the same showing its title as a line of text, which loads the fonts as any window
// with text does before it shows; each start reported.
// Needs Xvfb (and xwininfo when the X connection fails).
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <sys/resource.h>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sqlite3.h>
#ifdef BENCH_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "bench/BenchData.h"
#include "core/data/DADataMod.h"
#include "platform/registry/AppRegistry.h"
#include "support/TestDatabase.h"

namespace {

const QString MainWindowTitle = QStringLiteral("Daysaway 2 - Administrator");
const QString InitializationKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");

qint64 Median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// Whether the main window is mapped on the display.
bool MainWindowShown(const QString &display)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-name"), MainWindowTitle});
    if (!info.waitForFinished(5000) || info.exitCode() != 0)
        return false;
    return info.readAllStandardOutput().contains("IsViewable");
}

#ifdef BENCH_HAVE_XCB
// Watches the windows that appear on the display: every map of a top-level window is an event on the
// root window, read as it comes, with nothing asked of the server in between.
class MapWatch {
public:
    explicit MapWatch(const QString &display)
    {
        int screenNumber = 0;
        m_connection = xcb_connect(display.toLatin1().constData(), &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return;
        m_root = screens.data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask));
        if (error) {
            free(error);
            return;
        }
        m_netWmName = Atom("_NET_WM_NAME");
        m_utf8 = Atom("UTF8_STRING");
        m_ready = true;
    }
    ~MapWatch() { xcb_disconnect(m_connection); }
    MapWatch(const MapWatch &) = delete;
    MapWatch &operator=(const MapWatch &) = delete;

    bool Ready() const { return m_ready; }

    // Throws away what happened on the display so far (the windows of an earlier start).
    void Drain()
    {
        SyncWithServer();
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            free(event);
    }

    // Waits until a window with the title is mapped, and gives the timer's reading when its map came;
    // -1 when the time is up or `running` says the program has ended.
    qint64 WaitForWindow(const QString &title, const QElapsedTimer &timer, qint64 timeoutMs,
                         const std::function<bool()> &running)
    {
        pollfd server{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (timer.elapsed() < timeoutMs) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const qint64 at = timer.nsecsElapsed();
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
                free(event);
                if (mapped && Named(window, title))
                    return at;
            }
            if (xcb_connection_has_error(m_connection) || !running())
                return -1;
            ::poll(&server, 1, 100);
        }
        return -1;
    }

private:
    void SyncWithServer() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_atom_t Atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    QString Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1024), nullptr);
        QString value;
        if (reply && reply->format == 8)
            value = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                      xcb_get_property_value_length(reply));
        free(reply);
        return value;
    }

    // The window or one of its children carries the title (in either of the name properties).
    bool Named(xcb_window_t window, const QString &title, int depth = 0)
    {
        if (Property(window, m_netWmName, m_utf8) == title || Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY) == title)
            return true;
        if (depth > 0)
            return false;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        bool found = false;
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
                found = Named(children[i], title, depth + 1);
        }
        free(tree);
        return found;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    bool m_ready = false;
};
#endif

// The names of the data file's tables.
QList<QByteArray> TableNames(const QString &path)
{
    QList<QByteArray> tables;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *list = nullptr;
        if (sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table'", -1, &list, nullptr) == SQLITE_OK)
            while (sqlite3_step(list) == SQLITE_ROW)
                tables << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
        sqlite3_finalize(list);
    }
    sqlite3_close(db);
    return tables;
}

// The time in ms of the checks run one after the other on a connection of their own (after `setting`), and
// whether every one said "ok".
double TimeChecks(const QString &path, const QList<QByteArray> &pragmas, bool &ok, const char *setting = nullptr)
{
    sqlite3 *db = nullptr;
    ok = false;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    if (setting)
        sqlite3_exec(db, setting, nullptr, nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    ok = !pragmas.isEmpty();
    for (const QByteArray &pragma : pragmas) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, pragma.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            ok = false;
            continue;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ok = ok && QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))) == "ok";
        sqlite3_finalize(stmt);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && (QByteArray(argv[1]) == "--bare-window" || QByteArray(argv[1]) == "--bare-text-window")) {
        // The floor of a start: a bare window with the main window's title, shown as soon as it can be.
        // The text window also shows its title as a line of text, laid out before it shows as every
        // window with a caption or a label is: that loads the font database and the application's font,
        // which the plain window never touches before it is on the screen.
        QApplication app(argc, argv);
        QWidget window;
        window.setWindowTitle(MainWindowTitle);
        if (QByteArray(argv[1]) == "--bare-text-window")
            (new QVBoxLayout(&window))->addWidget(new QLabel(MainWindowTitle));
        window.resize(800, 600);
        window.show();
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int starts = argc > 1 ? std::max(1, QString::fromLatin1(argv[1]).toInt()) : 5;

    TestDatabase fixture;
    if (!fixture.Open()) {
        out << "could not open a data folder\n";
        return 1;
    }
    BuildBenchData(fixture.DataMod(), false, BenchEmployeesFromEnvironment());
    const BenchDataSize size = MeasureBenchData(fixture.DataMod());
    // A returning user with tips off: nothing but the main window opens at the start.
    fixture.Settings().SetUserValue(InitializationKey, QStringLiteral("FirstTime"), QStringLiteral("N"));
    fixture.Settings().SetUserValue(InitializationKey, QStringLiteral("ShowTips"), QStringLiteral("1"));
    fixture.CloseMain();
    // A copy of the data file for other tools (the sqlite3 shell, a profiler) to time their checks on.
    if (const QString copy = qEnvironmentVariable("BENCH_COPY"); !copy.isEmpty())
        QFile::copy(fixture.DataFilePath(), copy);

    // The program reads the settings the fixture wrote: its user scope is the sandbox's.
    const QString userConfig = QFileInfo(AppRegistry::UserFileName()).dir().absolutePath();
    QDir configRoot(userConfig);
    configRoot.cdUp(); // .../user/Quellmark -> .../user
    QTemporaryDir home;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(5000) || !xvfb.waitForReadyRead(10000)) {
        out << "could not start Xvfb\n";
        return 1;
    }
    const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readAllStandardOutput()).trimmed();
    // The server answers before the first start, so that no start is timed waiting for it.
    QElapsedTimer serverWait;
    serverWait.start();
    const auto answers = [&display] {
        QProcess probe;
        probe.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display});
        return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    };
    while (!answers()) {
        if (serverWait.elapsed() > 10000 || xvfb.state() != QProcess::Running) {
            out << "the X server on " << display << " does not answer\n";
            return 1;
        }
        QThread::msleep(50);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configRoot.absolutePath());
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home.filePath(QStringLiteral("machine")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("HOME"), home.path());
    // BENCH_PROGRAM times another build's program (a kept copy of its bin folder, its libraries found
    // through LD_LIBRARY_PATH) on the same folder and screen.
    const QString program = qEnvironmentVariable("BENCH_PROGRAM", QStringLiteral(DAYSAWAY_BIN_DIR "/Daysaway2"));
#ifdef BENCH_HAVE_XCB
    MapWatch watch(display);
    const bool events = watch.Ready();
#else
    const bool events = false;
#endif
    if (!events)
        out << "no X connection for the window's events: polling xwininfo instead\n";

    // Starts a program and times it until a window with the main window's title is mapped: the wall
    // time in ns (-1 when it did not show), and the process's CPU time until then. With `keep` the
    // process is left running (the first copy), else it is killed once shown.
    struct Start {
        qint64 Ns = -1;
        double CpuSeconds = 0;
    };
    const auto childCpu = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const auto timeStart = [&](QProcess &copy, const QString &path, const QStringList &args, const QProcessEnvironment &with,
                               bool keep) {
        Start start;
        copy.setProcessEnvironment(with);
        copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef BENCH_HAVE_XCB
        if (events)
            watch.Drain();
#endif
        const double cpuBefore = childCpu();
        QElapsedTimer timer;
        timer.start();
        copy.start(path, args);
        if (!copy.waitForStarted(5000))
            return start;
        const auto running = [&copy] {
            copy.waitForFinished(0);
            return copy.state() == QProcess::Running;
        };
        bool shown = false;
        qint64 ns = 0;
        if (events) {
#ifdef BENCH_HAVE_XCB
            ns = watch.WaitForWindow(MainWindowTitle, timer, 60000, running);
            shown = ns >= 0;
#endif
        } else {
            while (!shown && timer.elapsed() < 60000 && running())
                shown = MainWindowShown(display);
            ns = timer.nsecsElapsed();
        }
        if (!keep) {
            copy.kill();
            copy.waitForFinished(5000);
            start.CpuSeconds = childCpu() - cpuBefore;
        }
        start.Ns = shown ? ns : -1;
        return start;
    };
    const auto ms = [](qint64 ns) { return QString::number(double(ns) / 1e6, 'f', 1); };

    if (qEnvironmentVariableIntValue("BENCH_UNDER_COPY") > 0) {
        // A copy runs and holds its presence slot; every further start is a second copy (a runtime folder of
        // its own, as another user's session would have), next to a bare window in turns.
        QTemporaryDir otherRuntime;
        QFile::setPermissions(otherRuntime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess first;
        if (timeStart(first, program, {}, env, true).Ns < 0) {
            out << "the first copy did not show its window\n";
            return 1;
        }
        QElapsedTimer slotWait;
        slotWait.start();
        while (!CopyConnectedTo(fixture.Folder()) && slotWait.elapsed() < 30000)
            QThread::msleep(100);
        if (!CopyConnectedTo(fixture.Folder())) {
            out << "the first copy took no presence slot\n";
            return 1;
        }
        QProcessEnvironment second = env;
        second.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
        // The three starts take turns: the second copy, the plain window, the window with a line of text.
        struct Series {
            QString Name;
            QStringList Args;
            QList<qint64> Times;
            QList<double> Cpu;
            qint64 MedianNs() const { return Median(Times); }
            double MedianCpuMs() const
            {
                QList<double> sorted = Cpu;
                std::sort(sorted.begin(), sorted.end());
                return sorted[sorted.size() / 2] * 1000;
            }
        };
        Series copies{QStringLiteral("second copy"), {}, {}, {}};
        QList<Series> floors = {{QStringLiteral("bare window"), {QStringLiteral("--bare-window")}, {}, {}},
                                {QStringLiteral("bare window with its title as text"), {QStringLiteral("--bare-text-window")}, {}, {}}};
        for (int run = 0; run <= starts; ++run) {
            QProcess copy;
            const Start c = timeStart(copy, program, {}, second, false);
            QList<Start> bare;
            for (const Series &floor : floors) {
                QProcess process;
                bare << timeStart(process, QCoreApplication::applicationFilePath(), floor.Args, env, false);
            }
            if (c.Ns < 0 || std::any_of(bare.cbegin(), bare.cend(), [](const Start &b) { return b.Ns < 0; })) {
                out << "a window did not appear\n";
                return 1;
            }
            if (run == 0)
                continue; // the first start warms the file cache
            copies.Times << c.Ns;
            copies.Cpu << c.CpuSeconds;
            out << "start " << run << ": second copy " << ms(c.Ns) << " ms (" << QString::number(c.CpuSeconds * 1000, 'f', 0)
                << " ms CPU)";
            for (int f = 0; f < floors.size(); ++f) {
                floors[f].Times << bare[f].Ns;
                floors[f].Cpu << bare[f].CpuSeconds;
                out << ", " << floors[f].Name << " " << ms(bare[f].Ns) << " ms ("
                    << QString::number(bare[f].CpuSeconds * 1000, 'f', 0) << " ms CPU)";
            }
            out << "\n";
            out.flush();
        }
        first.kill();
        first.waitForFinished(5000);
        xvfb.terminate();
        xvfb.waitForFinished(5000);
        const qint64 slowest = *std::max_element(copies.Times.cbegin(), copies.Times.cend());
        out << size.Employees << " employees, " << size.Entries << " entries, data file "
            << QFileInfo(fixture.DataFilePath()).size() / (1024 * 1024) << " MB\n"
            << "Second copy under a running one (median of " << starts << "): " << ms(copies.MedianNs()) << " ms, "
            << QString::number(copies.MedianCpuMs(), 'f', 0) << " ms CPU; slowest " << ms(slowest) << " ms\n";
        for (const Series &floor : floors) {
            const double bare = double(floor.MedianNs());
            out << floor.Name << " (median): " << ms(floor.MedianNs()) << " ms, " << QString::number(floor.MedianCpuMs(), 'f', 0)
                << " ms CPU; ratio median " << QString::number(double(copies.MedianNs()) / bare, 'f', 2) << ", slowest "
                << QString::number(double(slowest) / bare, 'f', 2) << ", CPU "
                << QString::number(copies.MedianCpuMs() / floor.MedianCpuMs(), 'f', 2) << "\n";
        }
        return 0;
    }

    QList<qint64> times;
    for (int run = 0; run <= starts; ++run) {
        QProcess copy;
        const Start start = timeStart(copy, program, {}, env, false);
        if (start.Ns < 0) {
            out << "the main window did not appear\n";
            return 1;
        }
        if (run > 0) // the first start warms the file cache
            times << start.Ns;
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);

    bool quickOk = false;
    bool fullOk = false;
    const QString file = fixture.DataFilePath();
    const double quick = TimeChecks(file, {"PRAGMA quick_check"}, quickOk);
    bool mappedOk = false;
    const double mapped = TimeChecks(file, {"PRAGMA quick_check"}, mappedOk, "PRAGMA mmap_size = 1073741824");
    const double full = TimeChecks(file, {"PRAGMA integrity_check"}, fullOk);
    // Table by table, as the start checks them.
    QList<QByteArray> tableChecks;
    for (const QByteArray &table : TableNames(file))
        tableChecks << "PRAGMA quick_check(\"" + table + "\")";
    bool tablesOk = false;
    const double tables = TimeChecks(file, tableChecks, tablesOk);

    out << size.Employees << " employees, " << size.Entries << " entries\n"
        << "Main window shown after (median of " << starts << " starts): " << ms(Median(times)) << " ms"
        << " (fastest " << ms(*std::min_element(times.cbegin(), times.cend())) << ", slowest "
        << ms(*std::max_element(times.cbegin(), times.cend())) << ")\n"
        << "The data file's checks: quick_check " << QString::number(quick, 'f', 1) << " ms ("
        << (quickOk ? "ok" : "failed") << "), integrity_check " << QString::number(full, 'f', 1) << " ms ("
        << (fullOk ? "ok" : "failed") << "), quick_check through a memory map " << QString::number(mapped, 'f', 1)
        << " ms (" << (mappedOk ? "ok" : "failed") << "), quick_check table by table " << QString::number(tables, 'f', 1)
        << " ms (" << (tablesOk ? "ok" : "failed") << ")\n";
    return 0;
}
