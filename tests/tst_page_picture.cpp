/*
 * Renders pages of the sample log to PNG, SVG, an image in memory or the clipboard, and checks the
 * result by counting pixels of known colours or searching the SVG text. init() shows a new page
 * with a one-colour watermark for each test, and cleanup() destroys it; tests of window actions
 * open their own application window as well. page_picture_area() gives the part of the page that
 * is drawn, in page coordinates, which the tests scale by the device pixel ratio to find things in
 * the picture. Several tests look at a state both with and without the part in question, so that a
 * count of zero means something.
 */
#include "chart_fixture.h"
#include "test_support.h"
#include "window_waits.h"

#include "app/closable_tab_widget.h"
#include "app/jsonplot.h"
#include "chart/curve_caches.h"
#include "chart/trace_chart.h"
#include "cursor/cursor_lines.h"
#include "cursor/measurement_table.h"
#include "log/log_reader.h"
#include "page/log_page.h"
#include "xy/shift_curve_view.h"
#include "page/page_picture.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"
#include "traces/trace_table.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>

namespace {

// A colour no trace, axis or style uses: where it shows, the watermark or the widget
// under the chart shows.
const QRgb watermarkColour = qRgb(0xFF, 0x00, 0xFF);
// Differs from the watermark's colour, so that the two can be counted apart.
const QRgb belowColour = qRgb(0x00, 0xFF, 0xFF);

// Reads the file anew at each call. A failure ends the whole program through qFatal(), since
// QVERIFY returns without a value and cannot be used in a function that returns one.
std::shared_ptr<const cvtlog::LogSeries> sampleDrive()
{
    cvtlog::LogReadResult result = cvtlog::read_log_file(QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json"));
    if (!result)
        qFatal("cannot read the sample drive: %s", qPrintable(result.error));
    // A member of a local object is not moved on return by itself, hence the explicit move.
    return std::move(result.series);
}

// Opaque and of one colour, because countColour() accepts no blended shades.
QPixmap solidWatermark()
{
    QPixmap pixmap(400, 200);
    pixmap.fill(QColor::fromRgb(watermarkColour));
    return pixmap;
}

// Pixels of exactly colour inside rect (in the picture's own pixels).
int countColour(const QImage &image, QRgb colour, QRect rect)
{
    // Parts outside the image are not counted. If nothing is left, or the image is null, the loops
    // do not run and the count is 0.
    rect = rect.intersected(image.rect());
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        // The mask drops the alpha byte, so 0xFFFF00FF and 0x00FF00FF count as the same colour.
        // Each match adds 1.
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    }
    return count;
}

// A file that cannot be opened gives the same empty result as an empty one, so callers check the
// contents.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The main view's rectangle in picture pixels: where the curves are drawn.
QRect plottingRect(const LogPage &page, qreal ratio)
{
    // Goes from scene to viewport, to page, to picture, and last to pixels. A point (60, 10) in a
    // viewport at (9, 9) on the page is (69, 19) there; with the picture area also starting at (9,
    // 9) it is (60, 10) in the picture, and pixel (120, 20) at ratio 2. This holds for pictures
    // without a caption, which would move everything down.
    plot::PlotWidget *plot = page.chart()->plotWidget();
    const QRect inViewport = plot->mapFromScene(page.chart()->mainView()->sceneBoundingRect()).boundingRect();
    const QRect inPage(plot->viewport()->mapTo(&page, inViewport.topLeft()), inViewport.size());
    const QRect inPicture = inPage.translated(-page_picture_area(page).topLeft());
    return QRect((QPointF(inPicture.topLeft()) * ratio).toPoint(), (QSizeF(inPicture.size()) * ratio).toSize());
}

} // namespace

class TestChartPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void savedPictureShowsCurves_data();
    void savedPictureShowsCurves();
    void watermarkOnlyWhenAsked_data();
    void watermarkOnlyWhenAsked();
    void widgetBelowChartIsInPicture();
    void failedWriteChangesNothing_data();
    void failedWriteChangesNothing();
    void copyImagePutsPictureOnClipboard();
    void cachesMadeBeforehandDrawTheSame_data();
    void cachesMadeBeforehandDrawTheSame();
    void shiftCurveIsInPictureWhileShown_data();
    void shiftCurveIsInPictureWhileShown();
    void comparingPictureShowsDataOnly();

private:
    // One folder for all tests: files saved by earlier tests are still in it when a later one
    // runs.
    QTemporaryDir m_dir;
    // Made anew by init(), so a test may change or replace the page without affecting the next
    // one.
    std::unique_ptr<LogPage> m_page;
};

void TestChartPicture::initTestCase()
{
    failOnAnyWarning();
    QVERIFY(m_dir.isValid());
    // Relative paths resolve against the source folder from here on, wherever the test was
    // started.
    QVERIFY(QDir::setCurrent(QStringLiteral(CVTLOG_SOURCE_DIR)));
}

void TestChartPicture::init()
{
    failOnAnyWarning();
    m_page = std::make_unique<LogPage>(sampleDrive(), solidWatermark());
    m_page->setFilePath(QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json"));
    m_page->resize(1200, 600);
    m_page->show();
    // The tests read geometry and grab pixels straight away, so the page has to be on screen and
    // laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

void TestChartPicture::cleanup()
{
    // The page goes first, then the objects waiting for deleteLater() are deleted at once,
    // including those left by its destruction. Otherwise they would live on into the next test.
    m_page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestChartPicture::savedPictureShowsCurves_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << "chart.png";
    // The format has to be chosen without regard to the case of the ending.
    QTest::newRow("PNG, upper-case ending") << "CHART.PNG";
    QTest::newRow("SVG") << "chart.svg";
}

// Guards a saved picture that is empty, of the wrong format or size, or without the curves.
void TestChartPicture::savedPictureShowsCurves()
{
    QFETCH(QString, name);
    const QString path = m_dir.filePath(name);
    // save_page_picture() returns the error text, so an empty string means success.
    QCOMPARE(save_page_picture(*m_page, path, false), QString());
    const QByteArray bytes = readAll(path);
    QVERIFY(!bytes.isEmpty());
    const QRect area = page_picture_area(*m_page);
    // With nothing shown below or beside the chart, the picture covers just the plot widget.
    QCOMPARE(area.size(), m_page->chart()->plotWidget()->size());

    if (name.endsWith(QLatin1String("svg"))) {
        QVERIFY(bytes.contains("<svg"));
        for (const auto &trace : cvtlog::traceTable) {
            if (trace.isLabel())
                continue;
            // QColor::name() gives lower-case #rrggbb without alpha, as the SVG has to write it: a
            // colour 0xFF1F77B4 is searched for as stroke="#1f77b4".
            const QByteArray stroke = "stroke=\"" + QColor::fromRgba(trace.colour).name().toLatin1() + "\"";
            QVERIFY2(bytes.contains(stroke), stroke.constData());
        }
        return;
    }

    // Naming the format makes loading fail if the file holds some other image format under a PNG
    // name.
    QImage image;
    QVERIFY(image.loadFromData(bytes, "PNG"));
    const qreal ratio = m_page->devicePixelRatioF();
    QCOMPARE(image.size(), area.size() * ratio);
    // Counting inside the plotting rectangle keeps the same colour elsewhere on the page from
    // standing in for a missing curve.
    const QRect plotting = plottingRect(*m_page, ratio);
    for (const auto &trace : cvtlog::traceTable) {
        if (trace.isLabel())
            continue;
        // Pixels blended with the background do not match exactly, so the test asks for 20 pure
        // ones and not for the length of the curve.
        const int pixels = countColour(image, trace.colour, plotting);
        QVERIFY2(pixels >= 20, qPrintable(QStringLiteral("%1: %2 pixels").arg(QLatin1String(trace.stem)).arg(pixels)));
    }
}

void TestChartPicture::watermarkOnlyWhenAsked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withWatermark");
    QTest::newRow("PNG without") << "plain.png" << false;
    QTest::newRow("PNG with") << "marked.png" << true;
    QTest::newRow("SVG without") << "plain.svg" << false;
    QTest::newRow("SVG with") << "marked.svg" << true;
}

// Guards the watermark getting into a picture unasked, missing when asked, or staying hidden on the chart afterwards.
void TestChartPicture::watermarkOnlyWhenAsked()
{
    QFETCH(QString, name);
    QFETCH(bool, withWatermark);
    // Shows first that the watermark is visible and can be counted on the page; without this,
    // finding no such pixels in the picture would prove nothing.
    QVERIFY(m_page->chart()->watermarkItem()->isVisible());
    const QImage shown = m_page->grab().toImage();
    QVERIFY(countColour(shown, watermarkColour, shown.rect()) > 1000);

    const QString path = m_dir.filePath(name);
    QCOMPARE(save_page_picture(*m_page, path, withWatermark), QString());
    const QByteArray bytes = readAll(path);
    if (name.endsWith(QLatin1String("svg"))) {
        // The watermark is a pixmap, which SVG holds as an image element. The row without it
        // therefore also requires that nothing else in the picture is written as an image.
        QCOMPARE(bytes.contains("<image"), withWatermark);
    } else {
        QImage image;
        QVERIFY(image.loadFromData(bytes, "PNG"));
        const int pixels = countColour(image, watermarkColour, image.rect());
        QVERIFY2(withWatermark ? pixels > 1000 : pixels == 0, qPrintable(QString::number(pixels)));
    }
    // Drawing without the watermark must leave it visible on the chart.
    QVERIFY(m_page->chart()->watermarkItem()->isVisible());
}

// Guards the widget under the chart (the measurement table) missing from the picture while shown, or in it while hidden.
void TestChartPicture::widgetBelowChartIsInPicture()
{
    auto *below = new QWidget;
    // A plain child widget does not paint its palette's background unless told to, and the colour
    // would be missing.
    below->setAutoFillBackground(true);
    QPalette palette = below->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(belowColour));
    below->setPalette(palette);
    below->setFixedHeight(80);
    m_page->setWidgetBelowChart(below);
    // The page lays the widget out through the event loop; until then its geometry is not the one
    // to compare with.
    QTRY_VERIFY(below->isVisible() && below->height() == 80);

    const QRect plot = m_page->chart()->plotWidget()->geometry();
    QCOMPARE(page_picture_area(*m_page), plot.united(below->geometry()));
    const QImage with = page_image(*m_page, false);
    const qreal ratio = m_page->devicePixelRatioF();
    // bottom() is the last row inside, hence the 1: with the chart's top at 0 and the widget's
    // last row at 599, the picture is 600 px high at ratio 1. A gap between the two belongs to the
    // picture.
    QCOMPARE(with.height(), qRound((below->geometry().bottom() + 1 - plot.top()) * ratio));
    // Asks for nine tenths of the widget's area: at ratio 1 and a width of 1200 px that is 86400
    // of 96000 pixels.
    QVERIFY(countColour(with, belowColour, with.rect()) >= qRound(below->width() * 80 * ratio * ratio * 0.9));

    below->hide();
    // The chart may grow into the freed room, so both sides are read again at each try.
    QTRY_COMPARE(page_picture_area(*m_page), m_page->chart()->plotWidget()->geometry());
    const QImage without = page_image(*m_page, false);
    QCOMPARE(countColour(without, belowColour, without.rect()), 0);
}

void TestChartPicture::failedWriteChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("folder missing") << "no/such/folder/chart.png" << "";
    QTest::newRow("a folder in the way") << "folder.png" << "";
    // This row also requires the message to name the endings that are accepted.
    QTest::newRow("neither PNG nor SVG") << "chart.jpg" << ".png or .svg";
}

// Guards a failed save passing for a success, leaving a file behind, or changing the chart.
void TestChartPicture::failedWriteChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    // Made in every row, so it is part of the listing taken before the save. mkpath() also
    // succeeds if the folder is there from an earlier row.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.png")));
    const QString path = m_dir.filePath(name);

    JSONPLOT window;
    window.show();
    LogPage *page = open_log_and_wait(window, QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json"));
    QVERIFY(page);
    // A range set by hand, so that a save which resets the view shows up in the check at the end.
    page->chart()->mainView()->setXRange(20.0, 40.0);
    // Hidden entries are listed too, so that a leftover temporary file is noticed whatever its
    // name.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QSignalSpy failed(&window, &JSONPLOT::imageFailed);
    QVERIFY(!window.save_image_to(page, path, false));
    QCOMPARE(failed.size(), 1);
    // The signal carries the path first and the error text second.
    QCOMPARE(failed.at(0).at(0).toString(), path);
    const QString said = failed.at(0).at(1).toString();
    QVERIFY(!said.isEmpty());
    QVERIFY2(said.contains(error), qPrintable(said));
    // The message box does not hold save_image_to() up: the call has returned and the box is still
    // there to be found as a child of the window.
    const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->text().contains(said));
    boxes.first()->close();

    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    // The listing compares names alone, so a file that had replaced the folder is caught here.
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("folder.png"))).isDir());
    QVERIFY(page->chart()->watermarkItem()->isVisible());
    QCOMPARE(page->chart()->mainView()->xRange().min, 20.0);
    QCOMPARE(window.tabs()->count(), 1);
}

// Guards "Copy image" putting nothing, or the chart with its watermark, on the clipboard.
void TestChartPicture::copyImagePutsPictureOnClipboard()
{
    JSONPLOT window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Checked before a log is opened, while there is no page to copy.
    QVERIFY(!window.copyImageAction()->isEnabled());
    LogPage *page = open_log_and_wait(window, QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json"));
    QVERIFY(page);
    // Emptied first, so that an image left from earlier cannot pass for the copied one.
    QGuiApplication::clipboard()->clear();
    window.copyImageAction()->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    QVERIFY(!copied.isNull());
    QCOMPARE(copied.size(), page_picture_area(*page).size() * page->devicePixelRatioF());
    // Images of different pixel formats compare as unequal, and the clipboard may hand back
    // another format, so both are brought to one without alpha.
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), page_image(*page, false).convertToFormat(QImage::Format_RGB32));
}

void TestChartPicture::cachesMadeBeforehandDrawTheSame_data()
{
    QTest::addColumn<int>("percent"); // of this log's records the caches were made from
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("caches of this log") << 100 << false;
    QTest::newRow("caches of a shorter log, dropped") << 60 << false;
    // Here build_curve_caches() has to return null, and the page has to manage without.
    QTest::newRow("building cancelled, no caches") << 100 << true;
}

// Guards a page built from caches the loader made that draws other values than one whose
// curves made their own: whole and zoomed in.
void TestChartPicture::cachesMadeBeforehandDrawTheSame()
{
    QFETCH(int, percent);
    QFETCH(bool, cancelled);
    // The sample drive forty times over, each time a little livelier: a pixel column holds
    // whole blocks of the caches.
    const std::shared_ptr<const cvtlog::LogSeries> drive = sampleDrive();
    auto longer = std::make_shared<cvtlog::LogSeries>(*drive);
    for (int lap = 1; lap < 40; ++lap) {
        // channel.values is a pointer to member, so one loop extends all the listed channels by
        // the same number of records and keeps their lengths equal.
        for (const auto &channel : cvtlog::seriesChannels) {
            std::vector<double> &values = (*longer).*channel.values;
            const std::vector<double> &once = (*drive).*channel.values;
            // Walks the original drive and not the growing vector, whose iterators push_back() may
            // invalidate. Time continues as index times 0.1: after 1000 records the next is 100.0.
            // Other values are scaled from the original, so lap 10 gives 1.2 times and the factors
            // do not pile up.
            for (double value : once)
                values.push_back(channel.kind == cvtlog::SeriesChannel::Time ? double(values.size()) * 0.1
                                                                             : value * (1.0 + 0.02 * lap));
        }
    }
    const std::shared_ptr<const cvtlog::LogSeries> series = longer;
    // Replaces the page from init() with one that gets no caches; it is the reference for both
    // comparisons.
    m_page = std::make_unique<LogPage>(series, solidWatermark());
    m_page->resize(1200, 600);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    // A shorter log is another log: its values differ too.
    auto cachedFrom = std::make_shared<cvtlog::LogSeries>(*series);
    for (const auto &channel : cvtlog::seriesChannels) {
        std::vector<double> &values = (*cachedFrom).*channel.values;
        // Whole-number arithmetic: 60 percent of 10000 records leaves 6000, and 100 percent leaves
        // the length as it was.
        values.resize(series->size() * std::size_t(percent) / 100);
        if (percent < 100 && channel.kind != cvtlog::SeriesChannel::Time) {
            for (double &value : values)
                value = value * 2.0 + 5.0;
        }
    }
    // Set before the build starts, so the cancelled row does not depend on timing.
    const std::atomic<bool> cancel{cancelled};
    const std::shared_ptr<CurveCaches> caches = build_curve_caches(*cachedFrom, &cancel);
    QCOMPARE(caches == nullptr, cancelled);

    PageData data(series);
    // Null in the cancelled row. In the 60 percent row the caches do not belong to this series,
    // and using them would change the picture.
    data.caches = caches;
    LogPage page(data, solidWatermark());
    // The pictures are compared pixel by pixel, so both pages need the same size.
    page.resize(m_page->size());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page_image(page, false), page_image(*m_page, false));

    const double end = series->x.back();
    // Zooms both pages to the same part of the log: if it ends at 4000, from 1200 to 3000.
    for (LogPage *shown : {&page, m_page.get()})
        shown->chart()->mainView()->setXRange(end * 0.3, end * 0.75, 0.0);
    QCOMPARE(page_image(page, false), page_image(*m_page, false));
}

void TestChartPicture::shiftCurveIsInPictureWhileShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << "with_curve.png";
    QTest::newRow("SVG") << "with_curve.svg";
}

// Guards the shift curve missing from the picture while shown, or in it while hidden: its
// colour bar's top (the scale's dark red) is drawn nowhere else.
void TestChartPicture::shiftCurveIsInPictureWhileShown()
{
    QFETCH(QString, name);
    QVERIFY(page_picture_area(*m_page) == m_page->chart()->plotWidget()->geometry());
    m_page->setShiftCurveShown(true);
    const QWidget *view = m_page->shiftCurveView();
    // Being visible is not enough: the view must also have been laid out to the right of the chart
    // before the area is read.
    QTRY_VERIFY(view->isVisible() && view->geometry().left() > m_page->chart()->plotWidget()->geometry().right());
    const QRect area = page_picture_area(*m_page);
    QVERIFY(area.contains(view->geometry()));
    QVERIFY(area.contains(m_page->chart()->plotWidget()->geometry()));

    const QString path = m_dir.filePath(name);
    QCOMPARE(save_page_picture(*m_page, path, false), QString());
    if (name.endsWith(QLatin1String(".svg"))) {
        // The view's axis title, which the chart writes nowhere.
        QVERIFY(readAll(path).contains("VSS (km/h)"));
        // The second save goes to the same path, so the title can be missing only if the file was
        // really written again.
        m_page->setShiftCurveShown(false);
        QTRY_COMPARE(page_picture_area(*m_page), m_page->chart()->plotWidget()->geometry());
        QCOMPARE(save_page_picture(*m_page, path, false), QString());
        QVERIFY(!readAll(path).contains("VSS (km/h)"));
        return;
    }
    // If the file cannot be loaded the image is null, the count is 0 and the next check fails.
    const QImage with(path);
    const QRgb top = xy::scaleColour(1.0);
    QVERIFY(countColour(with, top, with.rect()) > 20);

    m_page->setShiftCurveShown(false);
    QTRY_COMPARE(page_picture_area(*m_page), m_page->chart()->plotWidget()->geometry());
    const QImage without = page_image(*m_page, false);
    QCOMPARE(countColour(without, top, without.rect()), 0);
}

// Guards a picture of a comparison that cuts the measurement table off with its scroll
// bar, shows the shift curve's controls, or names only the compared log: the table is
// drawn whole (its last row, the difference of the irr means, in irr's colour, at the
// picture's foot), where the controls are the picture is white, and the caption names both
// logs. The page is left as it was.
void TestChartPicture::comparingPictureShowsDataOnly()
{
    // Takes the trace of the last data channel, and the name check makes a changed order of the
    // table fail here and not in the pixel count.
    const cvtlog::Trace &irr = cvtlog::traceTable[cvtlog::dataChannels.size() - 1];
    QCOMPARE(QLatin1String(irr.stem), QLatin1String("irr"));
    // The compared log holds the same drive, but its path ends in a different name, so the caption
    // can tell the two apart.
    m_page->compareWith(ComparedLog {PageData(sampleDrive()), QStringLiteral("/logs/other run.json"), QStringLiteral("other run")});
    m_page->setShiftCurveShown(true);
    QVERIFY(m_page->cursorLines()->place(QPointF(20.0, 0.0)));
    QVERIFY(m_page->cursorLines()->place(QPointF(40.0, 0.0)));
    MeasurementTable *table = m_page->measurementTable();
    QTRY_VERIFY(table->isVisible() && m_page->shiftCurveView()->isVisible());
    QCoreApplication::processEvents();
    // The page has no room for all its rows: it scrolls.
    QVERIFY(table->height() < table->sizeHint().height());
    // Scrolled away from the top, so that a picture that moves the scroll bar and does not put it
    // back is found at the end.
    table->table()->verticalScrollBar()->setValue(3);
    const QRect tableOnPage = table->geometry();

    const QString caption = page_picture_caption(*m_page);
    QVERIFY2(caption.startsWith(QStringLiteral("drive.json compared with other run.json")), qPrintable(caption));

    const QImage image = page_image(*m_page, false);
    const qreal ratio = m_page->devicePixelRatioF();
    const QRect area = page_picture_area(*m_page);
    // The area reaches down to where the table would end at its full height, which is beyond its
    // height on the page.
    QCOMPARE(area.bottom() + 1, table->y() + table->sizeHint().height());
    // What the image has above the scaled area is the caption: an image of 740 px with an area of
    // 700 px at ratio 1 leaves 40. It is already in picture pixels.
    const int captionHeight = image.height() - qRound(area.height() * ratio);
    QVERIFY(captionHeight > 0);
    QCOMPARE(image.width(), qRound(area.width() * ratio));

    // The last row's text lies in the last row's height above the table's foot.
    const int rowHeight = table->table()->rowHeight(table->table()->rowCount() - 1);
    // With rows of 20 px, ratio 1 and an image 700 px high, the strip covers rows 676 to 695 and
    // leaves out the lowest 4.
    const QRect lastRow(0, image.height() - qRound((rowHeight + 4) * ratio), image.width(), qRound(rowHeight * ratio));
    int irrPixels = 0;
    for (int y = lastRow.top(); y <= lastRow.bottom(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Small text is drawn mostly in blended shades, so each of red, green and blue may be
            // off by up to 29, where countColour() would want an exact match.
            irrPixels += std::abs(qRed(p) - qRed(irr.colour)) < 30 && std::abs(qGreen(p) - qGreen(irr.colour)) < 30
                         && std::abs(qBlue(p) - qBlue(irr.colour)) < 30;
        }
    }
    QVERIFY2(irrPixels > 5, qPrintable(QString::number(irrPixels)));

    // The shift curve's controls: white in the picture.
    const xy::ShiftCurveView *view = m_page->shiftCurveView();
    for (const QWidget *control : std::initializer_list<const QWidget *> {view->xChoice(), view->sampleChoice(), view->fitButton()}) {
        const QRect onPage(control->mapTo(m_page.get(), QPoint(0, 0)), control->size());
        const QRect inPicture = onPage.translated(-area.topLeft());
        // The caption's height is added after scaling, because it is counted in pixels already.
        const QRect pixels((QPointF(inPicture.topLeft()) * ratio).toPoint() + QPoint(0, captionHeight),
                           (QSizeF(inPicture.size()) * ratio).toSize());
        // Every pixel has to be white. countColour() skips what lies outside the image, so a
        // control placed beyond its edge fails too.
        QCOMPARE(countColour(image, qRgb(0xff, 0xff, 0xff), pixels), pixels.width() * pixels.height());
    }

    // For the picture the table was drawn at full height and unscrolled; on the page it must have
    // its old place and scroll position.
    QCOMPARE(table->geometry(), tableOnPage);
    QCOMPARE(table->table()->verticalScrollBar()->value(), 3);
}

// QTEST_MAIN creates the application object before the test object, which the widgets and the
// clipboard need.
QTEST_MAIN(TestChartPicture)
#include "tst_page_picture.moc"
