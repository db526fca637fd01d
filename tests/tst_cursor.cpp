/*
 * Checks the cursor lines of a log page: the exact text of a readout, and how lines are placed,
 * dragged, removed, selected and tagged. Most tests open a page of generated records, set cursor
 * mode, send mouse or key events to the chart's viewport, and compare the lines and readouts with
 * the page's data. Data points are first turned into whole viewport pixels, so a line's time may
 * differ slightly from the one asked for. Only the readout text is tested without a page, from
 * JSON read straight into a series.
 */
#include "test_support.h"
#include "chart_fixture.h"

#include "cursor/cursor_measurement.h"
#include "cursor/readout.h"
#include "log/log_reader.h"
#include "log/number_text.h"
#include "plot/infinite_line.h"
#include "plot/text_label.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

using namespace chart_fixture;

namespace {

// The readout exactly as users and other tools expect it, placeholders in braces.
const char *const readoutTemplate =
    "<table bgcolor='black' cellpadding='7' border='0'>   <tr>       <td bgcolor= 'white'>           "
    "<span style='color:#000000;'>{time} sec</span>       </td>   </tr>   <tr>       <td bgcolor= 'white'>"
    "           <span style='color:#FF0000;'> {VSS} km/h <br /></span>"
    "           <span style='color:#000000;'> {RPM} RPM <br /></span>"
    "           <span style='color:#800080;'> {RR} RR <br /></span>"
    "           <span style='color:#00FF00;'> {TPS} % <br /></span>"
    "           <span style='color:#1E90FF;'> {ALPHA} ALPHA <br /></span>"
    "           <span style='color:#FF7F50;'> {VBAT} V <br /></span>"
    "           <span style='color:#FFD700;'> {ms2} m/s2 <br /></span>"
    "           <span style='color:#00008B;'> {revs2} rev/s2 <br /></span>"
    "           <span style='color:#F3A7BD;'> {irr} irr/s2 </span>       </td>   </tr></table>";

// Fills the template with ten values, given in the order of the keys: the time first, then the
// nine channels as they stand in the readout.
QString expectedReadout(const QStringList &values)
{
    // The braces are part of each key, so replacing one never touches the channel names written in
    // the template's own text, such as the RPM after a value.
    static const char *keys[] = {"{time}", "{VSS}", "{RPM}", "{RR}", "{TPS}", "{ALPHA}", "{VBAT}", "{ms2}", "{revs2}", "{irr}"};
    QString text = QString::fromLatin1(readoutTemplate);
    for (int i = 0; i < 10; ++i)
        text.replace(QLatin1String(keys[i]), values.at(i));
    return text;
}

std::shared_ptr<const cvtlog::LogSeries> seriesOf(const char *json)
{
    const cvtlog::LogReadResult result = cvtlog::read_log_json(json);
    // A fixture that does not read is a mistake in the test itself, so the run is aborted with the
    // reader's message.
    if (!result)
        qFatal("fixture does not read: %s", qPrintable(result.error));
    return result.series;
}

QList<plot::InfiniteLine *> linesOf(const LogPage *page)
{
    return page->cursorLines()->lines();
}

// Near-black pixels (the cursor lines' colour) in a rectangle, in logical pixels, of an image.
int darkPixels(const QImage &image, const QRect &logical)
{
    // An image grabbed on a scaled screen has more pixels than the widget has logical ones, so the
    // rectangle is scaled first.
    const qreal ratio = image.devicePixelRatio();
    // Rounds outwards, so pixels only partly covered count too. QRect's right and bottom are
    // inclusive, hence the + 1 before scaling and the - 1 after: at a ratio of 1.5, logical 3 to 4
    // becomes device 4 to 7.
    const QRect rect(QPoint(qFloor(logical.left() * ratio), qFloor(logical.top() * ratio)),
                     QPoint(qCeil((logical.right() + 1) * ratio) - 1, qCeil((logical.bottom() + 1) * ratio) - 1));
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // The rectangle has to lie inside the image, because outside it pixelColor() gives an
            // invalid colour and a warning.
            const QColor c = image.pixelColor(x, y);
            // All three parts must be dark, so a strong red, green or blue is not taken for a line
            // or tag. The comparison adds 1 or 0.
            count += c.red() < 100 && c.green() < 100 && c.blue() < 100;
        }
    }
    return count;
}

// Picks an entry of the line menu a right click on the line opens, as a user does.
bool chooseFromLineMenu(LogPage *page, plot::InfiniteLine *line, const QString &entry)
{
    // Returns true only if the entry was found enabled, was clicked, and the menu has closed
    // again.
    QWidget *viewport = page->chart()->plotWidget()->viewport();
    const QPoint pos = viewportPos(page, page->chart()->mainView(), QPointF(line->value(), -2.0));
    // The offscreen platform's notes on every popup it opens.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // Each call covers one message, and Qt Test fails a test when an announced message never
        // arrives. Both are therefore announced only on the platform that prints them, once for
        // each menu opened.
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support grabbing the keyboard");
    }
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, pos);
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, pos);
    // Mouse events sent by QTest to a widget do not bring a context menu event with them, so it is
    // sent separately. sendEvent() returns when it is handled, and the menu is then expected to be
    // the active popup.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QCoreApplication::sendEvent(viewport, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == entry && action->isEnabled()) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            // The next step of a test needs the mouse and keys back, so this waits until no popup
            // is open.
            return QTest::qWaitFor([] { return !QApplication::activePopupWidget(); });
        }
    }
    // A menu left open would catch the input of whatever comes next.
    menu->close();
    return false;
}

} // namespace

// Each test and each data row gets its own window from init(). The private helpers open pages and
// switch the mode, so a test can choose which of the two comes first.
class TestCursor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readoutText_data();
    void readoutText();

    void clickPlacesLineAtSample_data();
    void clickPlacesLineAtSample();
    void dragMovesOnlyItsOwnReadout();
    void clickOnLineRemovesItAndPlacesNothing();
    void cursorModeOffPlacesNothing();
    void insertPlacesLineInMiddle_data();
    void insertPlacesLineInMiddle();
    void pageOpenedInCursorModePlacesLines();
    void clickOutsideLogPlacesNothing_data();
    void clickOutsideLogPlacesNothing();
    void dragStopsAtEndsOfLog();
    void linesStayOnTheirPage();
    void rolesTaggedAndSelectedLineWider();

private:
    LogPage *openPage(int records, const QString &name = QStringLiteral("log.json"));
    void setCursorMode(bool on);
    // A page of 60 records with one line placed at 3.0 s, in cursor mode.
    LogPage *openPageWithLine(plot::InfiniteLine **line);

    ChartWindow m_chart;
};

void TestCursor::initTestCase()
{
    failOnAnyWarning();
}

void TestCursor::init()
{
    failOnAnyWarning();
    QVERIFY(m_chart.open());
}

void TestCursor::cleanup()
{
    m_chart.close();
}

// 60 records make a log that ends at 6.0 s, with samples 0.1 s apart. Members other than TIME and
// VSS are 1.0, so a value ending in .25 in a readout can only be VSS.
LogPage *TestCursor::openPage(int records, const QString &name)
{
    // VSS of record i is i + 0.25, so a readout tells which element it shows.
    return m_chart.openPage(records, name, [](const char *member, int i) {
        const QByteArray m(member);
        if (m == "TIME")
            return double(i);
        if (m == "VSS")
            return i + 0.25;
        return 1.0;
    });
}

LogPage *TestCursor::openPageWithLine(plot::InfiniteLine **line)
{
    LogPage *page = openPage(60);
    setCursorMode(true);
    // The click lands at 3.0 s and height 0.5. *line stays null unless there is exactly one line
    // afterwards, so callers check it before going on.
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(3.0, 0.5)));
    *line = page->cursorLines()->lines().size() == 1 ? linesOf(page).first() : nullptr;
    return page;
}

void TestCursor::setCursorMode(bool on)
{
    // The action flips the mode, so it is triggered only when the mode differs; triggering it
    // regardless would switch off a mode already on.
    if ((m_chart.window->current_cursor_flag() == 1) != on)
        m_chart.window->mouseClickAction()->trigger();
    // A failed check here leaves only this helper. The test is marked as failed, but its own code
    // goes on.
    QCOMPARE(m_chart.window->current_cursor_flag(), on ? 1 : 0);
}

void TestCursor::readoutText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("time");
    QTest::addColumn<int>("index");
    // One text for each key of expectedReadout(), in the same order.
    QTest::addColumn<QStringList>("values");

    // Two records give three elements, because the first record fills elements 0 and 1. The last
    // three values are shown with up to three decimals, the other channels with up to two, and
    // trailing zeros go except for one after the point.
    const QByteArray rates = R"([{"TIME":0,"VSS":0,"RPM":0,"RR":0,"TPS":12,"ALPHA":-1.005,"VBAT":12.345},
                                {"TIME":10,"VSS":0.045,"RPM":-0.024,"RR":0.0125,"TPS":12,"ALPHA":-1.005,"VBAT":12.345}])";
    // Element 2, over one second: ms2 = 0.045 / 3.6 = 0.012499999999999999, revs2 = -0.0004, irr = 0.0125.
    QTest::newRow("rates rounded from the exact double, -0.0 kept")
        << rates << 0.2 << 2
        << QStringList {"0.2", "0.04", "-0.02", "0.01", "12.0", "-1.0", "12.35", "0.012", "-0.0", "0.013"};
    // Element 0 has nothing before it to differ from, so its three rates are 0.0. The time is
    // negative and keeps its sign and both decimals.
    QTest::newRow("time rounded to two decimals, element 0")
        << rates << -0.05 << 0
        << QStringList {"-0.05", "0.0", "0.0", "0.0", "12.0", "-1.0", "12.35", "0.0", "0.0", "0.0"};
    // A single record already makes index 1 valid. 2.675 is stored slightly below its written
    // value and so becomes 2.67, and a value as large as 1e16 switches to exponent form.
    QTest::newRow("non-finite values")
        << QByteArray(R"([{"TIME":0,"VSS":NaN,"RPM":Infinity,"RR":-Infinity,"TPS":1e16,"ALPHA":0.0115,"VBAT":2.675}])")
        << 1.234 << 1 << QStringList {"1.23", "nan", "inf", "-inf", "1e+16", "0.01", "2.67", "0.0", "0.0", "0.0"};
}

// Guards the readout text character for character: template, blanks, colours, units and rounding.
void TestCursor::readoutText()
{
    QFETCH(QByteArray, json);
    QFETCH(double, time);
    QFETCH(int, index);
    QFETCH(QStringList, values);
    const auto series = seriesOf(json.constData());
    // Compares the whole markup at once, so a changed blank or colour fails the test as a wrong
    // number would.
    QCOMPARE(cvtlog::readout_text(time, std::size_t(index), *series), expectedReadout(values));
}

void TestCursor::clickPlacesLineAtSample_data()
{
    QTest::addColumn<double>("time");
    // A time between two samples reads the earlier one, not the nearest: 0.29 s is closest to
    // sample 3 but reads sample 2. 40 records give samples 0 to 40, so 4.0 s is the last.
    QTest::addColumn<int>("element");
    QTest::newRow("1.234 s reads element 12") << 1.234 << 12;
    QTest::newRow("0.29 s reads element 2") << 0.29 << 2;
    QTest::newRow("0.3 s reads element 3") << 0.3 << 3;
    QTest::newRow("last sample") << 4.0 << 40;
}

// Guards a click placing its line at the wrong time or reading the wrong sample.
void TestCursor::clickPlacesLineAtSample()
{
    QFETCH(double, time);
    QFETCH(int, element);
    LogPage *page = openPage(40);
    QVERIFY(page);
    setCursorMode(true);
    const QPoint pos = viewportPos(page, page->chart()->mainView(), QPointF(time, 1.0));
    click(page, pos);

    QCOMPARE(page->cursorLines()->lines().size(), 1);
    plot::InfiniteLine *line = linesOf(page).first();
    QCOMPARE(page->cursorLines()->selectedLine(), line);
    // The click hits a whole pixel, so the expected time is worked back from that pixel and not
    // taken from the table.
    const double placed = page->chart()->mainView()->mapSceneToView(page->chart()->plotWidget()->mapToScene(pos)).x();
    QCOMPARE(line->value(), placed);
    // The index comes back empty for a time outside the log, so it is checked before use.
    const auto index = cvtlog::sample_index_in(placed, page->data().size());
    QVERIFY(index);
    QCOMPARE(int(*index), element);
    QCOMPARE(page->cursorLines()->readout(line)->toHtml().contains(QStringLiteral("km/h")), true);
    // The readout is anchored where the click was, in height as well as in time.
    QCOMPARE(page->cursorLines()->readout(line)->anchor(), QPointF(placed, page->chart()->mainView()->mapSceneToView(page->chart()->plotWidget()->mapToScene(pos)).y()));
    // Element 12 holds record 11, so the first row expects 11.25 km/h; a neighbouring element
    // would show 10.25 or 12.25.
    QVERIFY(page->cursorLines()->readout(line)->toPlainText().contains(
        number_text(page->data().data_VSS[*index], 2) + QStringLiteral(" km/h")));
}

// Guards a drag changing another line's readout, or a readout not following its line.
void TestCursor::dragMovesOnlyItsOwnReadout()
{
    LogPage *page = openPage(60);
    QVERIFY(page);
    setCursorMode(true);
    // The two clicks differ in height as well as in time, so the two readouts have different
    // anchors.
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(1.0, 2.0)));
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(4.0, -1.0)));
    QCOMPARE(page->cursorLines()->lines().size(), 2);
    plot::InfiniteLine *first = nullptr;
    plot::InfiniteLine *second = nullptr;
    // Tells the lines apart by their time, 2.5 s lying between the two clicks, so the test does
    // not depend on the order of the list.
    for (plot::InfiniteLine *line : linesOf(page))
        (line->value() < 2.5 ? first : second) = line;
    QVERIFY(first && second);
    const QString secondText = page->cursorLines()->readout(second)->toHtml();
    const QPointF secondAnchor = page->cursorLines()->readout(second)->anchor();
    // The drag below runs at height 0.0, not at the height of the click. The readout must follow
    // the line sideways and keep this height.
    const double anchorY = first->position().y();

    const QPoint from = viewportPos(page, page->chart()->mainView(), QPointF(first->value(), 0.0));
    const QPoint to = viewportPos(page, page->chart()->mainView(), QPointF(2.0, 0.0));
    drag(page, from, to);

    // The end of a drag is a whole pixel too, so 2.0 s is reached only approximately.
    QVERIFY2(qAbs(first->value() - 2.0) < 0.05, qPrintable(QString::number(first->value())));
    QCOMPARE(page->cursorLines()->selectedLine(), first);
    plot::TextLabel *readout = page->cursorLines()->readout(first);
    QCOMPARE(readout->anchor(), QPointF(first->value(), anchorY));
    const auto index = cvtlog::sample_index_in(first->value(), page->data().size());
    QVERIFY(index);
    QVERIFY(readout->toPlainText().contains(number_text(page->data().data_VSS[*index], 2) + QStringLiteral(" km/h")));
    QVERIFY(readout->toPlainText().contains(number_text(first->value(), 2) + QStringLiteral(" sec")));
    QCOMPARE(page->cursorLines()->readout(second)->toHtml(), secondText);
    QCOMPARE(page->cursorLines()->readout(second)->anchor(), secondAnchor);
}

// Guards the order of the two click notifications: a click on a line removes it and places nothing; the next click places.
void TestCursor::clickOnLineRemovesItAndPlacesNothing()
{
    plot::InfiniteLine *line = nullptr;
    LogPage *page = openPageWithLine(&line);
    QVERIFY(page && line);

    // The line is vertical, so it can be hit at any height; -2.0 is well away from the 0.5 where
    // it was placed.
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(line->value(), -2.0)));
    QCOMPARE(page->cursorLines()->lines().size(), 0);
    QVERIFY(page->cursorLines()->isArmed());
    // Carries out deletions put off with deleteLater() now, so a removed line is really gone
    // before the next click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    click(page, viewportPos(page, page->chart()->mainView(), QPointF(2.0, 0.5)));
    QCOMPARE(page->cursorLines()->lines().size(), 1);
}

// Guards clicks placing lines with cursor mode off, and the re-arming after a line was removed then.
void TestCursor::cursorModeOffPlacesNothing()
{
    plot::InfiniteLine *line = nullptr;
    LogPage *page = openPageWithLine(&line);
    QVERIFY(page && line);

    setCursorMode(false);
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(1.0, 0.5)));
    QCOMPARE(page->cursorLines()->lines().size(), 1);
    // Clicking a line removes it with the mode off as well; the mode decides only about placing.
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(line->value(), 0.5)));
    QCOMPARE(page->cursorLines()->lines().size(), 0);
    QVERIFY(!page->cursorLines()->isArmed());

    setCursorMode(true);
    // Switching the mode on again does not by itself make a click place a line. The first click
    // only arms the page, and the second one, at the same spot, places.
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(2.0, 0.5)));
    QCOMPARE(page->cursorLines()->lines().size(), 0);
    QVERIFY(page->cursorLines()->isArmed());
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(2.0, 0.5)));
    QCOMPARE(page->cursorLines()->lines().size(), 1);
}

// Guards a page opened while cursor mode is on missing the mode until it is switched again.
void TestCursor::insertPlacesLineInMiddle_data()
{
    QTest::addColumn<bool>("cursorMode");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    // -1 stands for no line at all; otherwise it is the sample the line must read.
    QTest::addColumn<int>("sample");
    // The middle of 1.0 and 3.0 is 2.0 s, sample 20. In the next row the middle is 2.04 s, which
    // still reads sample 20, and in the last it is 12.0 s, past the log's end at 6.0 s.
    QTest::newRow("cursor mode, middle on a sample") << true << 1.0 << 3.0 << 20;
    QTest::newRow("no cursor mode, middle between samples") << false << 1.0 << 3.08 << 20;
    QTest::newRow("window past the end of the log") << true << 10.0 << 14.0 << -1;
}

// Guards Insert placing nothing (outside cursor mode too), placing elsewhere than the
// middle of the time window, or placing a line that reads no sample.
void TestCursor::insertPlacesLineInMiddle()
{
    QFETCH(bool, cursorMode);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, sample);
    LogPage *page = openPage(60);
    QVERIFY(page);
    setCursorMode(cursorMode);
    // Qt hands shortcuts to the active window, so the key is sent only once this window is active.
    m_chart.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_chart.window));
    page->chart()->mainView()->setXRange(from, to);
    QTest::keyClick(m_chart.window, Qt::Key_Insert);
    if (sample < 0) {
        QCOMPARE(linesOf(page).size(), 0);
        return;
    }
    QCOMPARE(linesOf(page).size(), 1);
    plot::InfiniteLine *line = linesOf(page).first();
    // No pixel is involved here, so the line must stand at the middle itself. For the second row
    // that is 2.04 s, not moved onto a sample.
    QCOMPARE(line->value(), (from + to) / 2.0);
    QCOMPARE(page->cursorLines()->selectedLine(), line);
    QVERIFY(page->cursorLines()->readout(line)->isVisible());
    const QString readout = page->cursorLines()->readout(line)->toPlainText();
    // Sample 20 holds record 19, so both rows expect 19.25 km/h.
    QVERIFY2(readout.contains(number_text(page->data().data_VSS[std::size_t(sample)], 2) + QStringLiteral(" km/h")),
             qPrintable(readout));
}

void TestCursor::pageOpenedInCursorModePlacesLines()
{
    // The mode is set before the page exists, so the page has to take it over from the window when
    // it opens.
    setCursorMode(true);
    LogPage *page = openPage(60);
    QVERIFY(page);
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(2.0, 0.5)));
    QCOMPARE(page->cursorLines()->lines().size(), 1);
    setCursorMode(false);
    // Clicks away from the line at 2.0 s, since a click on it would remove it and change the count
    // for another reason.
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(4.0, 0.5)));
    QCOMPARE(page->cursorLines()->lines().size(), 1);
}

void TestCursor::clickOutsideLogPlacesNothing_data()
{
    QTest::addColumn<double>("time");
    QTest::newRow("before the first sample") << -0.2;
    QTest::newRow("after the last sample") << 6.2;
}

// Guards a click beyond the log's ends reading outside a series.
void TestCursor::clickOutsideLogPlacesNothing()
{
    QFETCH(double, time);
    LogPage *page = openPage(60);
    QVERIFY(page);
    setCursorMode(true);
    // Widens the view beyond the log's 0 to 6.0 s, so that -0.2 s and 6.2 s lie on screen and can
    // be clicked.
    page->chart()->mainView()->setXRange(-1.0, 7.0);
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(time, 0.0)));
    QCOMPARE(page->cursorLines()->lines().size(), 0);
    // A click that places nothing must not use up the arming, or the next one inside the log would
    // be lost.
    QVERIFY(page->cursorLines()->isArmed());
}

// Guards a dragged line leaving the log, where its readout would read outside a series.
void TestCursor::dragStopsAtEndsOfLog()
{
    LogPage *page = openPage(60);
    QVERIFY(page);
    setCursorMode(true);
    // Both drag targets, 7.5 s and -1.5 s, have to be on screen and still lie outside the log.
    page->chart()->mainView()->setXRange(-2.0, 8.0);
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(5.0, 0.0)));
    plot::InfiniteLine *line = linesOf(page).first();
    drag(page, viewportPos(page, page->chart()->mainView(), QPointF(line->value(), 0.0)), viewportPos(page, page->chart()->mainView(), QPointF(7.5, 0.0)));
    // The line stops at the log's end itself, so the value is compared without the allowance for
    // pixels that other drags need.
    QCOMPARE(line->value(), 6.0);
    QVERIFY(page->cursorLines()->readout(line)->toPlainText().contains(QStringLiteral("6.0 sec")));
    drag(page, viewportPos(page, page->chart()->mainView(), QPointF(line->value(), 0.0)), viewportPos(page, page->chart()->mainView(), QPointF(-1.5, 0.0)));
    QCOMPARE(line->value(), 0.0);
}

// Guards lines of one page showing up on another, or clicks reaching a page not on display.
void TestCursor::linesStayOnTheirPage()
{
    LogPage *first = openPage(60, QStringLiteral("first.json"));
    LogPage *second = openPage(60, QStringLiteral("second.json"));
    QVERIFY(first && second);
    setCursorMode(true);
    // The page opened last is the one on display, so the second page can be clicked without
    // switching tabs.
    click(second, viewportPos(second, second->chart()->mainView(), QPointF(2.0, 0.0)));
    QCOMPARE(second->cursorLines()->lines().size(), 1);
    QCOMPARE(first->cursorLines()->lines().size(), 0);

    m_chart.window->tabs()->setCurrentWidget(first);
    // Lets the tab change take effect before positions on the first page are turned into pixels.
    QCoreApplication::processEvents();
    click(first, viewportPos(first, first->chart()->mainView(), QPointF(3.0, 0.0)));
    QCOMPARE(first->cursorLines()->lines().size(), 1);
    QCOMPARE(second->cursorLines()->lines().size(), 1);
    QVERIFY(linesOf(first).first() != linesOf(second).first());
}

// Guards lines A and B drawn alike with the others, the keys' line not shown, and
// "Make this A" leaving the keys on the line dragged last.
void TestCursor::rolesTaggedAndSelectedLineWider()
{
    m_chart.window->resize(1280, 800);
    LogPage *page = openPage(60);
    QVERIFY(page);
    setCursorMode(true);
    // The lines are placed from left to right, and the list is expected to give them back in that
    // order.
    for (double t : {1.0, 3.0, 5.0})
        click(page, viewportPos(page, page->chart()->mainView(), QPointF(t, 1.0)));
    QCOMPARE(linesOf(page).size(), 3);
    plot::InfiniteLine *first = linesOf(page).at(0);
    plot::InfiniteLine *middle = linesOf(page).at(1);
    plot::InfiniteLine *last = linesOf(page).at(2);
    // Both lambdas read the lines afresh at each call, so one expression serves before and after
    // every change.
    const auto tags = [&] { return QStringList{first->label(), middle->label(), last->label()}; };
    const auto widths = [&] { return QList<int>{first->pen().width(), middle->pen().width(), last->pen().width()}; };
    // The two lines touched last hold the roles, the earlier in time being A. The line the keys
    // act on is the last one placed, and it alone is 4 wide.
    QCOMPARE(tags(), QStringList({QString(), QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(widths(), QList<int>({3, 3, 4}));
    QCOMPARE(last->hoverPen().width(), 4);

    // The tags are drawn in the line's black at its top, just right of it.
    const QImage image = page->chart()->plotWidget()->viewport()->grab().toImage();
    const int top = viewportPos(page, page->chart()->mainView(), QPointF(0.0, 4.0)).y();
    // The box starts 3 pixels right of the line, beyond half the width of the widest pen, so the
    // line's own black is not counted as a tag.
    const auto tagBox = [&](const plot::InfiniteLine *line) {
        const int x = viewportPos(page, page->chart()->mainView(), QPointF(line->value(), 4.0)).x();
        return QRect(x + 3, top + 1, 14, 18);
    };
    QVERIFY(darkPixels(image, tagBox(middle)) > 5);
    QVERIFY(darkPixels(image, tagBox(last)) > 5);
    // The line without a role is the counter-check: its box must be empty, which shows that the
    // dark pixels in the other two come from the tags.
    QCOMPARE(darkPixels(image, tagBox(first)), 0);

    QVERIFY(chooseFromLineMenu(page, first, QStringLiteral("Make this A")));
    QCOMPARE(page->measurement()->lineA(), first);
    QCOMPARE(page->measurement()->lineB(), last);
    // A moves from the middle line to the first, which leaves the middle one without a role, while
    // B is not touched.
    QCOMPARE(tags(), QStringList({QStringLiteral("A"), QString(), QStringLiteral("B")}));
    QCOMPARE(page->cursorLines()->selectedLine(), first);
    QCOMPARE(widths(), QList<int>({4, 3, 3}));
    const double lastTime = last->value();
    // A key moves the selected line by one sample of 0.1 s, here from 1.0 s to 1.1 s. The line
    // touched last before the menu must stay where it is.
    QTest::keyClick(page->chart()->plotWidget(), Qt::Key_Right);
    QCOMPARE(first->value(), 1.1);
    QCOMPARE(last->value(), lastTime);

    // The same for the other role: the middle line takes B from the last one and the selection
    // with it, so the left key moves it from 3.0 s to 2.9 s.
    QVERIFY(chooseFromLineMenu(page, middle, QStringLiteral("Make this B")));
    QCOMPARE(tags(), QStringList({QStringLiteral("A"), QStringLiteral("B"), QString()}));
    QCOMPARE(widths(), QList<int>({3, 4, 3}));
    QTest::keyClick(page->chart()->plotWidget(), Qt::Key_Left);
    QCOMPARE(middle->value(), 2.9);

    // Removing B hands the roles back to the two touched last, and the tags follow.
    page->cursorLines()->remove(middle);
    QCOMPARE(first->label(), QStringLiteral("A"));
    QCOMPARE(last->label(), QStringLiteral("B"));
}

// Supplies main() with a QApplication for the widgets. The moc output follows because the test
// class is declared in this source.
QTEST_MAIN(TestCursor)
#include "tst_cursor.moc"
