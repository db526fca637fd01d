/*
 * Drives a chart page with real mouse and key events and checks the table that measures between
 * its cursor lines A and B. init() opens a window for each data row, openDrive() loads a made-up
 * log of 60 records in cursor mode, and clickAt() places lines. The lines decide the two samples;
 * verifyTable() reads those back, works out each trace by brute force from the page's own data and
 * compares the cells shown. Copy and export are compared at full precision instead, since the
 * table shows rounded numbers.
 */
#include "test_support.h"
#include "chart_fixture.h"

#include "cursor/cursor_measurement.h"
#include "cursor/measurement_table.h"
#include "log/number_text.h"
#include "plot/infinite_line.h"
#include "plot/text_label.h"
#include "traces/trace_table.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QTableWidget>

#include <charconv>
#include <cmath>
#include <limits>

using namespace chart_fixture;

namespace {

constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A count of tenths of a second as seconds with one decimal, as Qt rounds it.
QString tenths(double count)
{
    // Dividing the whole count avoids the noise of k * 0.1: a count of 3 gives 0.3, where 3 * 0.1
    // would be 0.30000000000000004.
    return QString::number(count / 10.0, 'f', 1);
}

// The shortest text that reads back as v, nan for every NaN.
QString shortest(double v)
{
    // to_chars may write a NaN with a sign or other detail, so the text is fixed here.
    if (std::isnan(v))
        return QStringLiteral("nan");
    char buffer[40];
    // to_chars writes no terminating zero, so the length has to come from result.ptr. Forty
    // characters are more than the shortest form of a double can need.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// One trace from A's sample to B's, worked out one sample after the other.
struct Expected
{
    double atA;
    double atB;
    double min;
    double max;
    double mean;
    std::size_t gaps;
};

// a may lie after b: atA and atB keep their roles while the loop runs from the lower sample to the
// higher. Values must be finite or NaN, since an infinity would turn the compensation, and with it
// the mean, into NaN.
Expected bruteForce(const std::vector<double> &values, std::size_t a, std::size_t b)
{
    Expected expected {values[a], values[b], qnan, qnan, qnan, 0};
    double sum = 0.0;
    double compensation = 0.0;
    std::size_t count = 0;
    for (std::size_t k = std::min(a, b); k <= std::max(a, b); ++k) {
        const double x = values[k];
        if (std::isnan(x)) {
            ++expected.gaps;
            continue;
        }
        // The first countable sample is taken whatever its value, as a comparison with the initial
        // NaN would be false.
        expected.min = count == 0 || x < expected.min ? x : expected.min;
        expected.max = count == 0 || x > expected.max ? x : expected.max;
        const double t = sum + x;
        compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
        ++count;
    }
    // A span of gaps alone keeps NaN for minimum, maximum and mean.
    if (count)
        expected.mean = (sum + compensation) / double(count);
    return expected;
}

// A drive of 60 records, one a second: every trace varies, RR has a gap of five records.
double driveValue(const char *member, int i)
{
    // Wrapped in a QByteArray so that == compares the text and not the pointers.
    const QByteArray m(member);
    if (m == "TIME")
        return i;
    if (m == "VSS")
        return i + 0.25;
    // Jumps about instead of rising, 0, 370, 740, 100 for the first records, so the extremes of a
    // span need not lie at its ends.
    if (m == "RPM")
        return (i * 37) % 101 * 10.0;
    if (m == "RR")
        return i >= 20 && i < 25 ? qnan : 0.5 + (i % 9) * 0.125;
    if (m == "TPS")
        return (i * 13) % 17;
    if (m == "ALPHA")
        return -0.5 * i;
    return 12.0 + (i % 3) * 0.1;
}

// clickAt() takes the last entry as the newest line, so it depends on lines being listed in the
// order they were placed.
QList<plot::InfiniteLine *> linesOf(const LogPage *page)
{
    return page->cursorLines()->lines();
}

std::size_t sampleOf(const plot::InfiniteLine *line)
{
    // Dereferences the result unchecked, so the line must stand at a time that has a sample index.
    return std::size_t(*cvtlog::sample_index(line->value()));
}

// The cell must already hold an item, since item() returns null for an empty one.
QString cell(const LogPage *page, int row, int column)
{
    return page->measurementTable()->table()->item(row, column)->text();
}

// The offscreen platform says, for every popup it opens, that it can neither raise it nor
// give it the keyboard: platform noise, announced where a test opens a menu.
void expectPopup()
{
    // Call it before each popup that opens. QtTest fails a test when an ignored message never
    // arrives, so nothing may be announced on other platforms.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support grabbing the keyboard");
}

QMenu *openPopup()
{
    // Null when no popup is open or when the popup is not a menu.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Clicks a menu entry by its text with the mouse; false where the menu lacks it.
bool clickMenuEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        // A disabled entry counts as missing, because a click on it would do nothing. The function
        // returns right after the click and does not touch the menu again.
        if (action->text() == text && action->isEnabled()) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            return true;
        }
    }
    return false;
}

// A right click as the platform delivers it: press, release, then the context menu event.
void rightClick(QWidget *widget, QPoint pos)
{
    QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, pos);
    QTest::mouseRelease(widget, Qt::RightButton, Qt::NoModifier, pos);
    // The event carries the place in both widget and screen coordinates. sendEvent() returns only
    // after the widget has handled it, so callers look for the menu straight away.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class TestMeasurementTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // QtTest runs it after each data row, also when the row failed, so no window carries over to
    // the next.
    void cleanup();


    void namesAndUnitsAsToggleAndReadout_data();
    void namesAndUnitsAsToggleAndReadout();
    void twoClicksShowTable_data();
    void twoClicksShowTable();
    void tableFollowsEveryDragStep();
    void removingALineHidesTable();
    void keysMoveSelectedLineBySamples_data();
    void keysMoveSelectedLineBySamples();
    void lineMenuGivesRoles();
    void copyGivesHeaderAndNineRows_data();
    void copyGivesHeaderAndNineRows();
    void hiddenTraceGreysRowAndLabelHidesTable();
    void exportSpanWritesSamplesFromAToB();
    void loggedTimeBesideDelta_data();
    void loggedTimeBesideDelta();

private:
    // A shown, active window with the drive (or a log of 60 records of value) open in
    // cursor mode.
    LogPage *openDrive(const std::function<double(const char *, int)> &value = driveValue);
    // Clicks the main view at the given time and height and returns the new line, or null when the
    // click did not add exactly one.
    plot::InfiniteLine *clickAt(LogPage *page, double time, double y = 0.5);
    // Checks every trace row and the time row against a brute-force pass from A to B.
    void verifyTable(LogPage *page);

    // One window at a time, shared through init() and cleanup(). The pages and lines a test holds
    // belong to that round only.
    ChartWindow m_chart;
};

void TestMeasurementTable::initTestCase()
{
    failOnAnyWarning();
}

void TestMeasurementTable::init()
{
    failOnAnyWarning();
    QVERIFY(m_chart.open());
}

void TestMeasurementTable::cleanup()
{
    m_chart.close();
}

// Returns null on failure because QVERIFY can only be used in functions without a return value;
// each caller checks the page itself.
LogPage *TestMeasurementTable::openDrive(const std::function<double(const char *, int)> &value)
{
    LogPage *page = m_chart.openPage(60, QStringLiteral("drive.json"), value);
    if (!page)
        return nullptr;
    m_chart.window->activateWindow();
    // Keyboard focus works only in an active window, and the key and copy tests depend on it.
    if (!QTest::qWaitForWindowActive(m_chart.window))
        return nullptr;
    // Triggered only when the window is not in cursor mode yet, as it may already be.
    if (m_chart.window->current_cursor_flag() != 1)
        m_chart.window->mouseClickAction()->trigger();
    return page;
}

plot::InfiniteLine *TestMeasurementTable::clickAt(LogPage *page, double time, double y)
{
    const QList<plot::InfiniteLine *> before = linesOf(page);
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(time, y)));
    const QList<plot::InfiniteLine *> after = linesOf(page);
    // A click on an existing line removes it, which makes the list shorter and gives null here.
    return after.size() == before.size() + 1 ? after.last() : nullptr;
}

void TestMeasurementTable::verifyTable(LogPage *page)
{
    const MeasurementTable *table = page->measurementTable();
    // Without both lines sampleOf() would follow a null pointer. A failed check leaves only this
    // helper: the test is marked as failed, but the calling function runs on.
    QVERIFY(page->measurement()->lineA() && page->measurement()->lineB());
    const std::size_t a = sampleOf(page->measurement()->lineA());
    const std::size_t b = sampleOf(page->measurement()->lineB());
    const cvtlog::LogSeries &series = page->data();

    // Row 0 holds the time, worked out as sample * 0.1. The delta keeps its sign and is negative
    // when A is the later line.
    QCOMPARE(cell(page, 0, MeasurementTable::AtAColumn), number_text(double(a) * 0.1, 2));
    QCOMPARE(cell(page, 0, MeasurementTable::AtBColumn), number_text(double(b) * 0.1, 2));
    QCOMPARE(cell(page, 0, MeasurementTable::DeltaColumn), number_text(double(b) * 0.1 - double(a) * 0.1, 2));
    // The header names the sample the row's values are read at, as the time row does.
    QCOMPARE(table->table()->horizontalHeaderItem(MeasurementTable::AtAColumn)->text(),
             QStringLiteral("at A: %1 s").arg(number_text(double(a) * 0.1, 2)));
    QCOMPARE(table->table()->horizontalHeaderItem(MeasurementTable::AtBColumn)->text(),
             QStringLiteral("at B: %1 s").arg(number_text(double(b) * 0.1, 2)));
    bool gaps = false;
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        // LABEL has no measurements of its own, so it is passed over before its series is used.
        if (trace.isLabel())
            continue;
        const Expected expected = bruteForce(series.*trace.series, a, b);
        // Expected values pass through the same rounding as the cells, so only the digits shown
        // are compared here.
        const auto shown = [&](double v) { return number_text(v, trace.decimals); };
        QCOMPARE(cell(page, trace.row, MeasurementTable::TraceColumn), QString::fromUtf8(trace.toggleCaption));
        QCOMPARE(cell(page, trace.row, MeasurementTable::AtAColumn), shown(expected.atA));
        QCOMPARE(cell(page, trace.row, MeasurementTable::AtBColumn), shown(expected.atB));
        QCOMPARE(cell(page, trace.row, MeasurementTable::DeltaColumn), shown(expected.atB - expected.atA));
        QCOMPARE(cell(page, trace.row, MeasurementTable::MinColumn), shown(expected.min));
        QCOMPARE(cell(page, trace.row, MeasurementTable::MaxColumn), shown(expected.max));
        QCOMPARE(cell(page, trace.row, MeasurementTable::MeanColumn), shown(expected.mean));
        QCOMPARE(cell(page, trace.row, MeasurementTable::GapsColumn),
                 expected.gaps ? QString::number(expected.gaps) : QString());
        gaps = gaps || expected.gaps;
    }
    // The whole column is hidden unless at least one trace has a gap between A and B.
    QCOMPARE(table->table()->isColumnHidden(MeasurementTable::GapsColumn), !gaps);
}

void TestMeasurementTable::namesAndUnitsAsToggleAndReadout_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::newRow("time in seconds") << 0 << "time" << "s";
    QTest::newRow("speed with its unit") << 1 << "VSS" << "km/h";
    // The unit stays empty where it would only say the name again.
    QTest::newRow("engine speed, unit would repeat RPM") << 2 << "RPM" << "";
    QTest::newRow("ratio, unit would repeat RR") << 3 << "RR" << "";
    QTest::newRow("throttle in percent") << 4 << "TPS" << "%";
    QTest::newRow("ALPHA, unit would repeat it") << 5 << "ALPHA" << "";
    QTest::newRow("battery in volts") << 6 << "VBAT" << "V";
    QTest::newRow("acceleration by its caption, not ms2") << 7 << "m/s^2" << "";
    QTest::newRow("engine rate by its caption") << 8 << "rev/s^2" << "";
    QTest::newRow("ratio rate by its caption") << 9 << "irr/s^2" << "";
}

// Guards the table naming traces by their series ("ms2") rather than as the toggles do, and
// a unit column that only says the name again.
void TestMeasurementTable::namesAndUnitsAsToggleAndReadout()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    LogPage *page = openDrive();
    QVERIFY(page);
    // No line has been placed, so names and units must be filled in while the table is still
    // hidden.
    QCOMPARE(cell(page, row, MeasurementTable::TraceColumn), name);
    QCOMPARE(cell(page, row, MeasurementTable::UnitColumn), unit);
    // Row 0 is the time, which has neither a trace nor a toggle.
    if (row > 0) {
        QCOMPARE(name, QString::fromUtf8(cvtlog::trace(row).toggleCaption));
        QCOMPARE(page->toggles()->toggle(cvtlog::trace(row))->text(), name);
    }
}

void TestMeasurementTable::twoClicksShowTable_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::newRow("the later line placed second") << 1.23 << 4.56;
    QTest::newRow("the earlier line placed second") << 4.56 << 1.23;
    // RR lacks records 20 to 24, which lie inside this span, so the gaps column must appear.
    QTest::newRow("a span over the gap in RR") << 1.5 << 3.0;
    QTest::newRow("the whole log") << 0.0 << 6.0;
}

// Guards the table showing with one line, missing with two, or measuring the wrong span.
void TestMeasurementTable::twoClicksShowTable()
{
    QFETCH(double, first);
    QFETCH(double, second);
    LogPage *page = openDrive();
    QVERIFY(page);
    MeasurementTable *table = page->measurementTable();
    QVERIFY(!table->isVisible());

    plot::InfiniteLine *one = clickAt(page, first);
    QVERIFY(one);
    // One line gives nothing to measure between, so the table has to stay hidden.
    QVERIFY(!table->isVisible());
    plot::InfiniteLine *two = clickAt(page, second, -1.0);
    QVERIFY(two);
    QVERIFY(table->isVisible());

    // With two lines A is the earlier in time, whichever was clicked first, so dt is positive
    // here.
    QCOMPARE(page->measurement()->lineA(), first < second ? one : two);
    QCOMPARE(page->measurement()->lineB(), first < second ? two : one);
    const std::size_t a = sampleOf(page->measurement()->lineA());
    const std::size_t b = sampleOf(page->measurement()->lineB());
    QCOMPARE(page->measurement()->measurement()->dt(), double(b) * 0.1 - double(a) * 0.1);
    verifyTable(page);
}

// Guards a table that updates on release only, or measures the line that did not move.
void TestMeasurementTable::tableFollowsEveryDragStep()
{
    LogPage *page = openDrive();
    QVERIFY(page);
    QVERIFY(clickAt(page, 1.0));
    plot::InfiniteLine *moving = clickAt(page, 3.0);
    QVERIFY(moving);

    QWidget *viewport = page->chart()->plotWidget()->viewport();
    // Starts from the line's own value rather than from 3.0, since the line may not stand exactly
    // where the click was.
    const QPoint from = viewportPos(page, page->chart()->mainView(), QPointF(moving->value(), 0.0));
    const QPoint to = viewportPos(page, page->chart()->mainView(), QPointF(5.5, 0.0));
    QTest::mouseMove(viewport, from);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    std::size_t previous = sampleOf(moving);
    int moves = 0;
    // About 25 samples in six steps, so each step should carry the line some four samples on. The
    // table is checked while the button is still down.
    for (int i = 1; i <= 6; ++i) {
        // The last step, i = 6, lands exactly on the end point.
        QTest::mouseMove(viewport, from + (to - from) * i / 6);
        moves += sampleOf(moving) != previous;
        previous = sampleOf(moving);
        QCOMPARE(page->measurement()->lineB(), moving);
        verifyTable(page);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    // One of the six steps may leave the line on its old sample.
    QVERIFY(moves >= 5);
    // Half the distance between two samples, so the line has to end at 5.5 and not at a neighbour.
    QVERIFY(qAbs(moving->value() - 5.5) < 0.05);
}

// Guards a table left showing a removed line, or not coming back with a new one.
void TestMeasurementTable::removingALineHidesTable()
{
    LogPage *page = openDrive();
    QVERIFY(page);
    QVERIFY(clickAt(page, 1.0));
    plot::InfiniteLine *second = clickAt(page, 3.0);
    QVERIFY(second);
    QVERIFY(page->measurementTable()->isVisible());

    // Aims at the line itself, which removes it instead of adding another.
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(second->value(), 0.0)));
    QCOMPARE(linesOf(page).size(), 1);
    QVERIFY(!page->measurementTable()->isVisible());
    // The measurement must be gone as well, not merely the table out of sight.
    QVERIFY(!page->measurement()->measurement());

    click(page, viewportPos(page, page->chart()->mainView(), QPointF(2.0, 0.0)));
    QVERIFY(clickAt(page, 4.0));
    QVERIFY(page->measurementTable()->isVisible());
    verifyTable(page);
}

void TestMeasurementTable::keysMoveSelectedLineBySamples_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected"); // k: the sample the line read before

    QTest::newRow("right: one sample") << "Right" << "k+1";
    QTest::newRow("left: one sample") << "Left" << "k-1";
    QTest::newRow("shift right: ten") << "Shift+Right" << "k+10";
    QTest::newRow("shift left: ten") << "Shift+Left" << "k-10";
    QTest::newRow("home: the first sample") << "Home" << "0";
    // A log of 60 records has samples 0 to 60.
    QTest::newRow("end: the last sample") << "End" << "60";
    QTest::newRow("left stops at the first sample") << "Home Left" << "0";
    // From 60 back to 50, on to 60, and then a step of ten that must not leave the log.
    QTest::newRow("shift right stops at the last sample") << "End Shift+Left Shift+Right Shift+Right" << "60";
    // 1 + 1 + 10 - 1 = 11.
    QTest::newRow("steps add up") << "Right Right Shift+Right Left" << "k+11";
}

// Guards key moves of the wrong line or size, a line left off the sample's exact time,
// steps past the ends of the log, and a readout or table not following.
void TestMeasurementTable::keysMoveSelectedLineBySamples()
{
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    LogPage *page = openDrive();
    QVERIFY(page);
    // The line placed last is the selected one. It is the earlier of the two, so the keys must
    // follow the selection and not, say, the later line.
    plot::InfiniteLine *other = clickAt(page, 4.53);
    plot::InfiniteLine *line = clickAt(page, 3.04);
    QVERIFY(other && line);
    const double otherTime = other->value();
    const long long k = (long long)sampleOf(line);
    QVERIFY(page->chart()->plotWidget()->hasFocus());

    for (const QString &key : keys.split(QLatin1Char(' '))) {
        // Each word, such as Shift+Right, parses to a single key with its modifiers.
        const QKeyCombination combination = QKeySequence::fromString(key)[0];
        QTest::keyClick(page->chart()->plotWidget(), combination.key(), combination.keyboardModifiers());
    }

    // "k+10" counts from the sample before the keys, as the text after k reads as +10; a plain
    // number is the sample itself.
    const long long target = expected.startsWith(QLatin1Char('k')) ? k + expected.mid(1).toLongLong() : expected.toLongLong();
    const double time = page->data().x[std::size_t(target)];
    QCOMPARE(line->value(), time);
    QCOMPARE(time, double(target) * 0.1);
    QCOMPARE(other->value(), otherTime);
    QCOMPARE(page->cursorLines()->selectedLine(), line);
    QVERIFY(page->cursorLines()->readout(line)->toPlainText().contains(number_text(time, 2) + QStringLiteral(" sec")));
    QCOMPARE(page->cursorLines()->readout(line)->anchor().x(), time);
    // Reads the roles afresh, so it also holds when End carries the line past the other one.
    verifyTable(page);
}

// Guards the line menu: a role given to the wrong line, or the table not following it.
void TestMeasurementTable::lineMenuGivesRoles()
{
    LogPage *page = openDrive();
    QVERIFY(page);
    plot::InfiniteLine *first = clickAt(page, 1.0);
    plot::InfiniteLine *middle = clickAt(page, 3.0);
    plot::InfiniteLine *last = clickAt(page, 5.0);
    QVERIFY(first && middle && last);
    // Of three lines the two placed last are measured, and the first has no role.
    QCOMPARE(page->measurement()->lineA(), middle);
    QCOMPARE(page->measurement()->lineB(), last);

    QWidget *viewport = page->chart()->plotWidget()->viewport();
    expectPopup();
    rightClick(viewport, viewportPos(page, page->chart()->mainView(), QPointF(last->value(), 1.0)));
    QMenu *menu = openPopup();
    QVERIFY(menu);
    QVERIFY(clickMenuEntry(menu, QStringLiteral("Make this A")));
    // The menu may close only after more events have run, so the check is repeated for a while.
    QTRY_VERIFY(!openPopup());
    // Giving A to the line that was B swaps the two: the former A becomes B.
    QCOMPARE(page->measurement()->lineA(), last);
    QCOMPARE(page->measurement()->lineB(), middle);
    // A now stands at the later time. The roles are not sorted back, so the deltas turn negative.
    QVERIFY(page->measurement()->measurement()->dt() < 0);
    verifyTable(page);

    // Each announcement covers one popup, so the second menu needs its own.
    expectPopup();
    rightClick(viewport, viewportPos(page, page->chart()->mainView(), QPointF(first->value(), -1.0)));
    menu = openPopup();
    QVERIFY(menu);
    QVERIFY(clickMenuEntry(menu, QStringLiteral("Make this B")));
    QTRY_VERIFY(!openPopup());
    // Only B changes hands. The middle line loses its role but stays on the chart, hence still
    // three lines.
    QCOMPARE(page->measurement()->lineA(), last);
    QCOMPARE(page->measurement()->lineB(), first);
    QCOMPARE(linesOf(page).size(), 3);
    verifyTable(page);
}

void TestMeasurementTable::copyGivesHeaderAndNineRows_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("Ctrl+C on the table") << false;
    QTest::newRow("the table's context menu") << true;
}

// Guards the copy: missing rows, rounded numbers, traces named otherwise than the table
// names them ("ms2" for "m/s^2"), or the shortcut copying one cell only.
void TestMeasurementTable::copyGivesHeaderAndNineRows()
{
    QFETCH(bool, fromMenu);
    LogPage *page = openDrive();
    QVERIFY(page);
    // Placed in reverse, so A is the line at 1.7 and B the one at 4.4.
    QVERIFY(clickAt(page, 4.4));
    QVERIFY(clickAt(page, 1.7));
    // Text left over from the row before could otherwise pass for a fresh copy.
    QGuiApplication::clipboard()->clear();

    QTableWidget *table = page->measurementTable()->table();
    // Clicking one cell gives the table the focus and makes that cell current, so a shortcut that
    // copies a single cell would show up.
    const QPoint inside = table->visualItemRect(table->item(3, MeasurementTable::MinColumn)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    QVERIFY(table->hasFocus());
    if (fromMenu) {
        expectPopup();
        rightClick(table->viewport(), inside);
        QMenu *menu = openPopup();
        QVERIFY(menu);
        QVERIFY(clickMenuEntry(menu, QStringLiteral("Copy measurements")));
    } else {
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    }

    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    // Header, time, nine traces, and the empty piece after the final line break.
    QCOMPARE(lines.size(), 1 + 1 + 9 + 1);
    QCOMPARE(lines.last(), QString());
    QCOMPARE(lines.at(0), QStringLiteral("trace\tunit\tat A\tat B\tdelta\tmin\tmax\tmean\tgaps"));
    const std::size_t a = sampleOf(page->measurement()->lineA());
    const std::size_t b = sampleOf(page->measurement()->lineB());
    // Time has no minimum, maximum, mean or gaps, but its four empty fields are still written so
    // that the columns line up.
    QCOMPARE(lines.at(1), QStringList({QStringLiteral("time"), QStringLiteral("s"), tenths(a), tenths(b),
                                       tenths(double(b) - double(a)),
                                       QString(), QString(), QString(), QString()})
                              .join(QLatin1Char('\t')));
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        if (trace.isLabel())
            continue;
        const Expected e = bruteForce(page->data().*trace.series, a, b);
        QCOMPARE(lines.at(trace.row + 1),
                 QStringList({QString::fromUtf8(trace.toggleCaption), QLatin1String(trace.unit), shortest(e.atA), shortest(e.atB),
                              shortest(e.atB - e.atA), shortest(e.min), shortest(e.max), shortest(e.mean),
                              QString::number(e.gaps)})
                     .join(QLatin1Char('\t')));
    }
}

// Guards a hidden trace's row left in colour, and the table outliving LABEL's hiding of the lines.
void TestMeasurementTable::hiddenTraceGreysRowAndLabelHidesTable()
{
    LogPage *page = openDrive();
    QVERIFY(page);
    QVERIFY(clickAt(page, 1.0));
    QVERIFY(clickAt(page, 3.0));
    QTableWidget *table = page->measurementTable()->table();
    const cvtlog::Trace &vss = cvtlog::trace(1);
    const cvtlog::Trace &rpm = cvtlog::trace(2);
    // The colour the palette itself uses for disabled text, so the check holds under any style.
    const QColor grey = table->palette().color(QPalette::Disabled, QPalette::Text);
    QCOMPARE(table->item(vss.row, MeasurementTable::MeanColumn)->foreground().color(), QColor::fromRgb(vss.colour));

    QRadioButton *toggle = page->toggles()->toggle(vss);
    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, toggle->rect().center());
    QVERIFY(!toggle->isChecked());
    // Each column has to turn grey, the often hidden gaps column included.
    for (int column = 0; column <= MeasurementTable::GapsColumn; ++column)
        QCOMPARE(table->item(vss.row, column)->foreground().color(), grey);
    QCOMPARE(table->item(rpm.row, MeasurementTable::MeanColumn)->foreground().color(), QColor::fromRgb(rpm.colour));
    // A second click turns the trace on again and must bring its colour back.
    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, toggle->rect().center());
    QCOMPARE(table->item(vss.row, MeasurementTable::MeanColumn)->foreground().color(), QColor::fromRgb(vss.colour));

    // LABEL is the last entry of the trace table, so its number equals the count.
    QRadioButton *label = page->toggles()->toggle(cvtlog::trace(cvtlog::traceCount));
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    QVERIFY(!page->measurementTable()->isVisible());
    // A line placed while LABEL is off shows with the table once LABEL is on again.
    QVERIFY(clickAt(page, 5.0));
    QVERIFY(!page->measurementTable()->isVisible());
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    // Three lines exist by now, one of them placed while the table was hidden; verifyTable() makes
    // sure that no old numbers are shown.
    QVERIFY(page->measurementTable()->isVisible());
    verifyTable(page);
}

// Guards the span's CSV: other rows than A's to B's, another format than the export's,
// and a failed write reported as success.
void TestMeasurementTable::exportSpanWritesSamplesFromAToB()
{
    LogPage *page = openDrive();
    QVERIFY(page);
    QVERIFY(clickAt(page, 4.2));
    QVERIFY(clickAt(page, 1.9));
    const std::size_t a = sampleOf(page->measurement()->lineA());
    const std::size_t b = sampleOf(page->measurement()->lineB());

    const QString path = m_chart.dir.filePath(QStringLiteral("span.csv"));
    QString error;
    QVERIFY2(page->measurementTable()->exportSpan(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString expected = QStringLiteral("time,VSS,RPM,RR,TPS,ALPHA,VBAT,ms2,revs2,irr\n");
    const cvtlog::LogSeries &s = page->data();
    // Both ends are written. The loop relies on A being the earlier line, which holds for two
    // lines that were given no roles by hand.
    for (std::size_t k = a; k <= b; ++k) {
        // Time has one decimal, while the other columns carry the shortest text that reads back as
        // the same double, or nan in the RR gap.
        expected += QStringList({tenths(k), shortest(s.data_VSS[k]), shortest(s.data_RPM[k]),
                                 shortest(s.data_RR[k]), shortest(s.data_TPS[k]), shortest(s.data_ALPHA[k]),
                                 shortest(s.data_VBAT[k]), shortest(s.data_ms2[k]), shortest(s.data_revs2[k]),
                                 shortest(s.data_irr[k])})
                        .join(QLatin1Char(','))
                    + QLatin1Char('\n');
    }
    QCOMPARE(QString::fromLatin1(file.readAll()), expected);

    // The folder does not exist, so the file cannot be created whatever rights the test has.
    const QString unwritable = m_chart.dir.filePath(QStringLiteral("missing/span.csv"));
    QVERIFY(!page->measurementTable()->exportSpan(unwritable, &error));
    // The message has to name the path that failed.
    QVERIFY2(error.contains(unwritable), qPrintable(error));
    QVERIFY(!QFileInfo::exists(unwritable));
}

void TestMeasurementTable::loggedTimeBesideDelta_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<QString>("logged");

    // TIME runs true to record 29, then jumps 10 s: record r (sample r + 1) has r + 100.
    QTest::newRow("both lines before the dropout") << 1.0 << 2.0 << "";
    // A at sample 10 is record 9 with TIME 9; B at sample 50 is record 49 with TIME 149. The
    // difference of 140 tenths is 14.0 s, against 4.0 s by the count of samples.
    QTest::newRow("the dropout between A and B") << 1.0 << 5.0 << "logged \u0394t 14.0 s";
    // Both records are shifted by the same 100, so their difference agrees with the chart and no
    // text is wanted.
    QTest::newRow("both lines after the dropout") << 4.0 << 5.0 << "";
}

// Guards the log's own clock against being hidden where it disagrees with the chart's
// count of samples: beside the time's delta the logged one, TIME of B's record less A's.
void TestMeasurementTable::loggedTimeBesideDelta()
{
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(QString, logged);
    // Replaces TIME alone; the other members keep the values of the usual drive.
    LogPage *page = openDrive([](const char *member, int i) {
        return QByteArray(member) == "TIME" ? (i < 30 ? i : i + 100.0) : driveValue(member, i);
    });
    QVERIFY(page);
    QVERIFY(clickAt(page, first));
    QVERIFY(clickAt(page, second, -1.0));
    // The delta itself still goes by the count of samples, jump or not.
    QCOMPARE(cell(page, 0, MeasurementTable::DeltaColumn), number_text(second - first, 2));
    // The time row has no minimum, so its cell there carries the logged difference, or stays empty
    // when the two clocks agree.
    QCOMPARE(cell(page, 0, MeasurementTable::MinColumn), logged);
}

// Widgets need a full QApplication, so the guiless main would not do.
QTEST_MAIN(TestMeasurementTable)
#include "tst_measurement_table.moc"
