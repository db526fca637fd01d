#pragma once

#include "app/closable_tab_widget.h"
#include "app/jsonplot.h"
#include "page/log_page.h"
#include "window_waits.h"
#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <functional>

// Logs written to a temporary folder and opened through the real window, and the mouse
// driven through the plot widget's viewport as a user would.
namespace chart_fixture {

// A log of `records` records; value(member, i) gives each member's value (NaN allowed).
inline QString writeLog(const QTemporaryDir &dir, const QString &name, int records,
                        const std::function<double(const char *, int)> &value = {})
{
    static const char *members[] = {"TIME", "VSS", "RPM", "RR", "TPS", "ALPHA", "VBAT"};
    QByteArray json = "[";
    for (int i = 0; i < records; ++i) {
        json += i ? ",{" : "{";
        for (int m = 0; m < 7; ++m) {
            const double v = value ? value(members[m], i) : (m == 0 ? i : (m * 10 + i % 7));
            // NaN as the logs spell it; the reader takes no other spelling.
            const QByteArray number = std::isnan(v) ? QByteArray("NaN") : QByteArray::number(v, 'g', 17);
            json += (m ? ",\"" : "\"") + QByteArray(members[m]) + "\":" + number;
        }
        json += "}";
    }
    json += "]";
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A second ride of the sample drive with a stiffer clutch that sets off 25 s later
// (engagement at 3,600 RPM), written to path by the project's generator; false where it
// could not be written.
inline bool writeStifferDrive(const QString &path)
{
    QProcess generator;
    generator.start(QStringLiteral("python3"),
                    {QStringLiteral(CVTLOG_SOURCE_DIR "/scripts/gen_log.py"), QStringLiteral("--sample"), path,
                     QStringLiteral("--engage"), QStringLiteral("3600"), QStringLiteral("--lead"), QStringLiteral("25")});
    return generator.waitForFinished(60000) && generator.exitStatus() == QProcess::NormalExit && generator.exitCode() == 0;
}

// Viewport position of a point given in a view's coordinates.
inline QPoint viewportPos(const LogPage *page, const plot::ViewBox *view, QPointF viewPos)
{
    return page->chart()->plotWidget()->mapFromScene(view->mapViewToScene(viewPos));
}

inline void click(LogPage *page, QPoint pos)
{
    QWidget *viewport = page->chart()->plotWidget()->viewport();
    QTest::mouseMove(viewport, pos);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

inline void drag(LogPage *page, QPoint from, QPoint to, int steps = 5)
{
    QWidget *viewport = page->chart()->plotWidget()->viewport();
    QTest::mouseMove(viewport, from);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(viewport, from + (to - from) * i / steps);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
}

inline void wheel(LogPage *page, QPoint pos, int delta)
{
    QWidget *viewport = page->chart()->plotWidget()->viewport();
    QWheelEvent event(QPointF(pos), QPointF(viewport->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

// A shown main window, and logs written to a temporary folder and opened in it.
class ChartWindow
{
public:
    QTemporaryDir dir;
    JSONPLOT *window = nullptr;

    bool open()
    {
        window = new JSONPLOT;
        window->show();
        return dir.isValid() && QTest::qWaitForWindowExposed(window);
    }

    void close()
    {
        delete window;
        window = nullptr;
    }

    // Opens a log of `records` records in a new tab and brings that tab to the front.
    LogPage *openPage(int records, const QString &name = QStringLiteral("log.json"),
                     const std::function<double(const char *, int)> &value = {})
    {
        LogPage *page = open_log_and_wait(*window, writeLog(dir, name, records, value));
        if (page) {
            window->tabs()->setCurrentWidget(page);
            QCoreApplication::processEvents();
        }
        return page;
    }
};

} // namespace chart_fixture
