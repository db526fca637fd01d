#include "test_support.h"

#include "app/closable_tab_widget.h"
#include "app/jsonplot.h"
#include "app/resource_path.h"
#include "chart/log_tab.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QString writeLog(const QTemporaryDir &dir, const QString &name, int records)
{
    QString json = QStringLiteral("[");
    for (int i = 0; i < records; ++i) {
        if (i)
            json += QLatin1Char(',');
        json += QStringLiteral(R"({"TIME":%1,"VSS":%2,"RPM":%3,"RR":1.5,"TPS":20,"ALPHA":1,"VBAT":13.1})")
                    .arg(i)
                    .arg(i * 0.5)
                    .arg(900 + i * 10);
    }
    json += QLatin1Char(']');
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString writeText(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void closeMessageBoxes(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>())
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void windowShell();
    void cursorModeFlips();
    void tabTitle_data();
    void tabTitle();
    void openedTabsKeepOrderAndCurrent();
    void closeButtonClosesItsOwnTab();
    void containerCloseRequestDeletesPage();
    void badLogLeavesNoTab_data();
    void badLogLeavesNoTab();
    void resourcePathJoinsBase_data();
    void resourcePathJoinsBase();
    void missingImagesStillBuildWindow();

private:
    QTemporaryDir m_dir;
};

void TestMainWindow::initTestCase()
{
    failOnAnyWarning();
    QVERIFY(m_dir.isValid());
    // The window loads its images from ./image/, as when started from the repository.
    QVERIFY(QDir::setCurrent(QStringLiteral(CVTLOG_SOURCE_DIR)));
}

void TestMainWindow::init()
{
    failOnAnyWarning();
}

// Guards the window's fixed shell: title with its en dash, size, toolbar and its two actions.
void TestMainWindow::windowShell()
{
    JSONPLOT window;
    QCOMPARE(window.windowTitle(), QString::fromUtf8("Ostrel \xE2\x80\x93 CVT Log Viewer"));
    QCOMPARE(window.size(), QSize(1280, 640));
    QCOMPARE(window.centralWidget(), window.central_widget);
    QCOMPARE(window.central_layout->contentsMargins(), QMargins(10, 10, 10, 10));
    QCOMPARE(window.central_layout->indexOf(window.tabs), 0);
    QVERIFY(window.tabs->tabsClosable());
    QCOMPARE(window.tabs->count(), 0);

    const QList<QToolBar *> bars = window.findChildren<QToolBar *>();
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.first()->windowTitle(), QStringLiteral("Tool Box"));
    const QList<QAction *> actions = bars.first()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Open File"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Mouse Click"));
    QVERIFY(!actions.at(0)->isCheckable());
    QVERIFY(actions.at(1)->isCheckable());
    QVERIFY(!actions.at(1)->isChecked());
    QCOMPARE(window.current_cursor_flag, 0);
}

// Guards cursor mode drifting out of step with the "Mouse Click" action's checked state.
void TestMainWindow::cursorModeFlips()
{
    JSONPLOT window;
    window.mouseClickAction->trigger();
    QCOMPARE(window.current_cursor_flag, 1);
    QVERIFY(window.mouseClickAction->isChecked());
    QCOMPARE(window.tabs->cursor().shape(), Qt::BitmapCursor);

    window.mouseClickAction->trigger();
    QCOMPARE(window.current_cursor_flag, 0);
    QVERIFY(!window.mouseClickAction->isChecked());
    QCOMPARE(window.tabs->cursor().shape(), Qt::ArrowCursor);
}

void TestMainWindow::tabTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("dots after the name") << "C:/logs/run.05.json" << "run";
    QTest::newRow("no dot") << "/data/drive" << "drive";
    QTest::newRow("leading dot") << "/data/.hidden.json" << "";
    QTest::newRow("30 characters cut to 22") << "/d/abcdefghijklmnopqrstuvwxyz0123.json"
                                              << "abcdefghijklmnopqrstuv";
    QTest::newRow("dot in a folder name only") << "/my.logs/drive" << "drive";
    QTest::newRow("characters outside the BMP count once")
        << QString::fromUtf8("/d/\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97" "abcdefghijklmnopqrstuvwxyz.json")
        << QString::fromUtf8("\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97" "abcdefghijklmnopqrst");
}

// Guards the tab title cut: after the last "/", before the first ".", at most 22 characters.
void TestMainWindow::tabTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(tab_title(path), title);
}

// Guards a new log stealing the current tab, or landing anywhere but at the end.
void TestMainWindow::openedTabsKeepOrderAndCurrent()
{
    JSONPLOT window;
    LogTab *first = window.open_log(writeLog(m_dir, QStringLiteral("first.json"), 5));
    QVERIFY(first);
    QCOMPARE(window.tabs->currentWidget(), first);
    LogTab *second = window.open_log(writeLog(m_dir, QStringLiteral("second.run.json"), 3));
    QVERIFY(second);
    QCOMPARE(window.tabs->count(), 2);
    QCOMPARE(window.tabs->currentWidget(), first);
    QCOMPARE(window.tabs->widget(1), second);
    QCOMPARE(window.tabs->tabText(1), QStringLiteral("second"));
    QCOMPARE(second->data().size(), std::size_t(4));

    auto *button = qobject_cast<QPushButton *>(window.tabs->tabBar()->tabButton(1, QTabBar::RightSide));
    QVERIFY(button);
    QCOMPARE(button->size(), QSize(20, 20));
    QVERIFY(button->text().isEmpty());
}

// Guards a close button that closes the current tab instead of its own.
void TestMainWindow::closeButtonClosesItsOwnTab()
{
    JSONPLOT window;
    window.show();
    LogTab *a = window.open_log(writeLog(m_dir, QStringLiteral("a.json"), 2));
    LogTab *b = window.open_log(writeLog(m_dir, QStringLiteral("b.json"), 2));
    LogTab *c = window.open_log(writeLog(m_dir, QStringLiteral("c.json"), 2));
    QVERIFY(a && b && c);
    window.tabs->setCurrentWidget(c);

    QPointer<LogTab> closed(b);
    auto *button = qobject_cast<QPushButton *>(window.tabs->tabBar()->tabButton(1, QTabBar::RightSide));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(window.tabs->count(), 2);
    QCOMPARE(window.tabs->widget(0), a);
    QCOMPARE(window.tabs->widget(1), c);
    QCOMPARE(window.tabs->currentWidget(), c);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());

    window.close_tab(a);
    QCOMPARE(window.tabs->count(), 1);
    QCOMPARE(window.tabs->widget(0), c);
}

// Guards the container's own close path leaving the page alive or removing the wrong tab.
void TestMainWindow::containerCloseRequestDeletesPage()
{
    JSONPLOT window;
    LogTab *a = window.open_log(writeLog(m_dir, QStringLiteral("a.json"), 2));
    LogTab *b = window.open_log(writeLog(m_dir, QStringLiteral("b.json"), 2));
    QVERIFY(a && b);
    QPointer<LogTab> closed(a);
    emit window.tabs->tabCloseRequested(0);
    QCOMPARE(window.tabs->count(), 1);
    QCOMPARE(window.tabs->widget(0), b);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
}

void TestMainWindow::badLogLeavesNoTab_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << QByteArray("[{\"TIME\":") << "not JSON";
    QTest::newRow("empty list") << QByteArray("[]") << "no records";
    QTest::newRow("object at the top") << QByteArray("{}") << "not a list of records";
    QTest::newRow("record without RPM")
        << QByteArray(R"([{"TIME":0,"VSS":0,"RR":1,"TPS":2,"ALPHA":3,"VBAT":12}])") << "record 1 has no \"RPM\"";
    QTest::newRow("value not a number")
        << QByteArray(R"([{"TIME":0,"VSS":0,"RPM":0,"RR":1,"TPS":2,"ALPHA":3,"VBAT":12},
                         {"TIME":1,"VSS":"abc","RPM":0,"RR":1,"TPS":2,"ALPHA":3,"VBAT":12}])")
        << "record 2: \"VSS\" is not a number (\"abc\")";
    QTest::newRow("missing file") << QByteArray() << "cannot open";
}

// Guards a bad log leaving a half-built tab behind, ending the process or touching other tabs.
void TestMainWindow::badLogLeavesNoTab()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    JSONPLOT window;
    LogTab *good = window.open_log(writeLog(m_dir, QStringLiteral("good.json"), 4));
    QVERIFY(good);
    const std::vector<double> vss = good->data().data_VSS;

    const QString path = bytes.isNull() ? m_dir.filePath(QStringLiteral("missing.json"))
                                        : writeText(m_dir, QStringLiteral("bad.json"), bytes);
    QSignalSpy failed(&window, &JSONPLOT::logFailed);
    QVERIFY(!window.open_log(path));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), path);
    QVERIFY2(failed.at(0).at(1).toString().contains(error), qPrintable(failed.at(0).at(1).toString()));

    const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->text().contains(QFileInfo(path).fileName()));
    QVERIFY(boxes.first()->text().contains(error));
    closeMessageBoxes(&window);

    QCOMPARE(window.tabs->count(), 1);
    QCOMPARE(window.tabs->widget(0), good);
    QCOMPARE(good->data().data_VSS, vss);
}

void TestMainWindow::resourcePathJoinsBase_data()
{
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<bool>("useAppDir");
    QTest::newRow("no package: working directory") << QString() << false;
    QTest::newRow("package directory exists") << QStringLiteral("<tmp>") << true;
    QTest::newRow("package directory missing") << QStringLiteral("/no/such/unpack/dir") << false;
}

// Guards the resource base: the package's unpack directory when there is one, else the working directory.
void TestMainWindow::resourcePathJoinsBase()
{
    QFETCH(QString, appDir);
    QFETCH(bool, useAppDir);
    const QString dir = appDir == QLatin1String("<tmp>") ? m_dir.path() : appDir;
    const QByteArray saved = qgetenv("APPDIR");
    if (dir.isEmpty())
        qunsetenv("APPDIR");
    else
        qputenv("APPDIR", dir.toUtf8());
    const QString base = useAppDir ? dir : QDir::currentPath();
    const QString result = resource_path(QStringLiteral("image/waterimg.png"));
    if (saved.isNull())
        qunsetenv("APPDIR");
    else
        qputenv("APPDIR", saved);
    QCOMPARE(result, base + QStringLiteral("/image/waterimg.png"));
}

// Guards the window depending on its image files: started elsewhere it still opens logs.
void TestMainWindow::missingImagesStillBuildWindow()
{
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    {
        JSONPLOT window;
        QCOMPARE(window.windowTitle(), QString::fromUtf8("Ostrel \xE2\x80\x93 CVT Log Viewer"));
        QVERIFY(window.cursor_pix.isNull());
    QCOMPARE(window.current_cursor.shape(), Qt::CrossCursor);
        window.mouseClickAction->trigger();
        QVERIFY(window.open_log(writeLog(m_dir, QStringLiteral("elsewhere.json"), 3)));
        QCOMPARE(window.tabs->count(), 1);
    }
    QVERIFY(QDir::setCurrent(saved));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
