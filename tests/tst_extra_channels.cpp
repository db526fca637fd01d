#include "test_support.h"
#include "window_waits.h"

#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "cursor/measurement_table.h"
#include "page/log_page.h"
#include "plot/axis_item.h"
#include "plot/infinite_line.h"
#include "plot/plot_curve.h"
#include "plot/text_label.h"
#include "plot/view_box.h"
#include "traces/page_traces.h"
#include "xy/shift_curve_view.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QRadioButton>
#include <QTableWidget>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

// A log of 50 records (51 samples) with the six members and extra channels beside them.
// Record r holds BeltTemp 40 + r / 2 (no unit), ClutchTemp 60 + r but NaN in records 9 to
// 11 (samples 10 to 12), SecRPM 1000 + 12.5 r (unit rpm, one decimal); sample k holds
// record k - 1, sample 0 repeats record 0.
namespace {

constexpr int records = 50;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double beltTemp(int r)
{
    return 40.0 + 0.5 * r;
}

double clutchTemp(int r)
{
    return r >= 9 && r <= 11 ? nan : 60.0 + r;
}

double secRpm(int r)
{
    return 1000.0 + 12.5 * r;
}

struct ExtraMember
{
    const char *name;
    const char *unit;
    int decimals;
    double (*value)(int record);
};

constexpr std::array<ExtraMember, 3> allExtras = {{
    {"BeltTemp", "", 2, beltTemp},
    {"ClutchTemp", "", 2, clutchTemp},
    {"SecRPM", "rpm", 1, secRpm},
}};

std::vector<double> samples(double (*value)(int))
{
    std::vector<double> out(records + 1);
    for (int k = 0; k <= records; ++k)
        out[std::size_t(k)] = value(std::max(k, 1) - 1);
    return out;
}

std::shared_ptr<const cvtlog::LogSeries> makeSeries(const std::vector<ExtraMember> &extras)
{
    auto series = std::make_shared<cvtlog::LogSeries>();
    for (int k = 0; k <= records; ++k)
        series->x.push_back(k * 0.1);
    const auto fill = [](std::vector<double> &v, double (*f)(int)) { v = samples(f); };
    fill(series->data_VSS, [](int r) { return double(r); });
    fill(series->data_RPM, [](int r) { return 1500.0 + 20.0 * r; });
    fill(series->data_RR, [](int) { return 2.5; });
    fill(series->data_TPS, [](int r) { return double(r % 100); });
    fill(series->data_ALPHA, [](int) { return 10.0; });
    fill(series->data_VBAT, [](int) { return 12.8; });
    for (auto *rate : {&series->data_ms2, &series->data_revs2, &series->data_irr})
        rate->assign(records + 1, 0.0);
    series->WHITEforLabel.assign(records + 1, 0.0);
    for (const ExtraMember &member : extras)
        series->extra.push_back({member.name, cvtlog::SeriesColumn::Recorded, member.unit, member.decimals, samples(member.value)});
    return series;
}

std::shared_ptr<const cvtlog::LogSeries> seriesWithExtras()
{
    return makeSeries({allExtras.begin(), allExtras.end()});
}

QPixmap blankWatermark()
{
    QPixmap pixmap(40, 20);
    pixmap.fill(Qt::white);
    return pixmap;
}

// A shown page of series, its layout settled.
std::unique_ptr<LogPage> showPage(std::shared_ptr<const cvtlog::LogSeries> series)
{
    auto page = std::make_unique<LogPage>(PageData(std::move(series)), blankWatermark());
    page->resize(1200, 700);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        return nullptr;
    settle_layout();
    return page;
}

const cvtlog::Trace &extraTrace(const LogPage &page, const char *name)
{
    const cvtlog::Trace *trace = page.toggles()->traces().byName(name);
    if (!trace || !trace->isExtra())
        qFatal("no extra channel %s", name);
    return *trace;
}

QRadioButton *toggleOf(const LogPage &page, const char *name)
{
    return page.findChild<QRadioButton *>(QStringLiteral("r") + QLatin1String(name));
}

// The shortest text that reads back as value: the copied table's spelling.
QString shortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// WCAG's relative luminance and contrast against white.
double luminance(QRgb colour)
{
    const auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

double contrastOnWhite(QRgb colour)
{
    return 1.05 / (luminance(colour) + 0.05);
}

// Distance of two colours in CIELAB (D65), the eye's rough measure of how different they look.
double labDistance(QRgb a, QRgb b)
{
    const auto lab = [](QRgb colour) {
        const auto linear = [](int c) {
            const double v = c / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        const double r = linear(qRed(colour)), g = linear(qGreen(colour)), b = linear(qBlue(colour));
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
        const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
        return std::array<double, 3> {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
    };
    const auto p = lab(a);
    const auto q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

} // namespace

class TestExtraChannels : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void paletteReadableAndApart();
    void stylesByName_data();
    void stylesByName();
    void sixMemberLogHasNoMoreChannels();
    void extrasStartHidden();
    void toggleShowsCurveAndAxis_data();
    void toggleShowsCurveAndAxis();
    void readoutShowsShownExtras_data();
    void readoutShowsShownExtras();
    void measurementHasExtraRows_data();
    void measurementHasExtraRows();
    void copiedMeasurementHasExtraRows();
    void shiftCurveOffersExtrasByName_data();
    void shiftCurveOffersExtrasByName();
    void stateKeepsExtrasByName();
    void comparedLogDrawsChannelsOfSameName();
};

void TestExtraChannels::init()
{
    failOnAnyWarning();
}

void TestExtraChannels::cleanup()
{
    QGuiApplication::clipboard()->clear();
}

// Guards a palette colour too pale to read on the chart's white, or one a tuner would take
// for one of the nine or for another extra channel.
void TestExtraChannels::paletteReadableAndApart()
{
    for (std::size_t i = 0; i < cvtlog::extraPaletteSize(); ++i) {
        const QRgb colour = cvtlog::extraColour(i);
        QVERIFY2(contrastOnWhite(colour) >= 3.0, qPrintable(QStringLiteral("colour %1 pale").arg(i)));
        for (const cvtlog::Trace &trace : cvtlog::traceTable) {
            if (!trace.isLabel())
                QVERIFY2(labDistance(colour, trace.colour) >= 20.0,
                         qPrintable(QStringLiteral("colour %1 near %2").arg(i).arg(QLatin1String(trace.stem))));
        }
        for (std::size_t j = 0; j < i; ++j)
            QVERIFY2(labDistance(colour, cvtlog::extraColour(j)) >= 15.0,
                     qPrintable(QStringLiteral("colours %1 and %2 alike").arg(j).arg(i)));
    }
}

void TestExtraChannels::stylesByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("axisLabel");
    QTest::addColumn<QString>("caption");

    QTest::newRow("VSS keeps its red whatever its place") << "VSS" << 4 << "" << "#ff0000" << "VSS" << "VSS";
    QTest::newRow("TPS keeps its axis label with the unit") << "TPS" << 0 << "" << "#00ff00" << "TPS(%)" << "TPS";
    QTest::newRow("ms2 keeps its caption") << "ms2" << 0 << "" << "#ffd700" << "m/s^2" << "m/s^2";
    QTest::newRow("first extra: teal, named by itself") << "BeltTemp" << 0 << "" << "#008080" << "BeltTemp"
                                                          << "BeltTemp";
    QTest::newRow("second extra: brown") << "ClutchTemp" << 1 << "" << "#8b4513" << "ClutchTemp" << "ClutchTemp";
    QTest::newRow("an extra with a unit has it on its axis") << "SecRPM" << 2 << "rpm" << "#c71585" << "SecRPM(rpm)"
                                                              << "SecRPM";
    QTest::newRow("past the palette it starts again") << "Late" << 12 << "" << "#008080" << "Late" << "Late";
}

// Guards the colour, axis label or caption of a channel following anything but its name
// and its place among the extras.
void TestExtraChannels::stylesByName()
{
    QFETCH(QString, name);
    QFETCH(int, position);
    QFETCH(QString, unit);
    QFETCH(QString, colour);
    QFETCH(QString, axisLabel);
    QFETCH(QString, caption);
    const std::string n = name.toStdString();
    const std::string u = unit.toStdString();
    const cvtlog::TraceStyle style = cvtlog::traceStyle(n, std::size_t(position), u);
    QCOMPARE(QColor::fromRgb(style.colour).name(), colour);
    QCOMPARE(style.axisLabel, axisLabel);
    QCOMPARE(style.toggleCaption, caption);
}

// Guards a log of the six members growing a "More channels" box, views or rows it has no
// channel for.
void TestExtraChannels::sixMemberLogHasNoMoreChannels()
{
    const auto page = showPage(makeSeries({}));
    QVERIFY(page);
    QVERIFY(!page->toggles()->moreChannels());
    QVERIFY(!page->findChild<QGroupBox *>(QStringLiteral("moreChannels")));
    QCOMPARE(page->chart()->viewCount(), cvtlog::traceCount);
    QCOMPARE(page->shiftCurveView()->xChoice()->count(), int(cvtlog::channels.size()));
    QCOMPARE(page->shiftCurveView()->colourChoice()->count(), int(cvtlog::channels.size()) + 2);
    QCOMPARE(page->shiftCurveView()->colourChoice()->itemText(xy::ShiftCurveView::colourByTime), QStringLiteral("time"));
}

// Guards extra channels showing before their toggles ask for them, or their hidden axes
// taking room from the plot.
void TestExtraChannels::extrasStartHidden()
{
    const auto plain = showPage(makeSeries({}));
    const auto page = showPage(seriesWithExtras());
    QVERIFY(plain && page);
    QGroupBox *more = page->findChild<QGroupBox *>(QStringLiteral("moreChannels"));
    QVERIFY(more);
    QCOMPARE(more->title(), QStringLiteral("More channels"));
    QVERIFY(more->isVisible());
    for (const ExtraMember &member : allExtras) {
        QRadioButton *toggle = toggleOf(*page, member.name);
        QVERIFY2(toggle, member.name);
        QCOMPARE(toggle->text(), QLatin1String(member.name));
        QVERIFY(more->isAncestorOf(toggle));
        QVERIFY(!toggle->isChecked());
        const cvtlog::Trace &trace = extraTrace(*page, member.name);
        QVERIFY(!page->chart()->view(trace)->isVisible());
        QVERIFY(!page->chart()->axis(trace)->isVisible());
    }
    // The nine's toggles stand above the box, checked.
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        QVERIFY(page->toggles()->toggle(trace)->isChecked());
        QVERIFY(page->toggles()->toggle(trace)->y() < more->y());
    }
    // The plotting rectangle starts where it does without extras.
    const QRectF plainRect = plain->chart()->mainView()->sceneBoundingRect();
    const QRectF rect = page->chart()->mainView()->sceneBoundingRect();
    QCOMPARE(rect.left(), plainRect.left());
    QCOMPARE(rect.top(), plainRect.top());
    QCOMPARE(rect.bottom(), plainRect.bottom());
}

void TestExtraChannels::toggleShowsCurveAndAxis_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("axisLabel");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");

    // The data's bounds over the whole log, which the shown view's range takes in.
    QTest::newRow("first extra in teal") << "BeltTemp" << "#008080" << "BeltTemp" << 40.0 << 64.5;
    QTest::newRow("extra with gaps in brown") << "ClutchTemp" << "#8b4513" << "ClutchTemp" << 60.0 << 109.0;
    QTest::newRow("third extra in violet red, its unit on its axis") << "SecRPM" << "#c71585" << "SecRPM(rpm)"
                                                                     << 1000.0 << 1612.5;
}

// Guards a toggle that shows no curve or axis, the wrong colour, or another channel's data.
void TestExtraChannels::toggleShowsCurveAndAxis()
{
    QFETCH(QString, name);
    QFETCH(QString, colour);
    QFETCH(QString, axisLabel);
    QFETCH(double, low);
    QFETCH(double, high);
    const auto page = showPage(seriesWithExtras());
    QVERIFY(page);
    const std::string channel = name.toStdString();
    const cvtlog::Trace &trace = extraTrace(*page, channel.c_str());
    const QRectF plotBefore = page->chart()->mainView()->sceneBoundingRect();

    toggleOf(*page, channel.c_str())->click();
    settle_layout();
    plot::ViewBox *view = page->chart()->view(trace);
    plot::AxisItem *axis = page->chart()->axis(trace);
    QVERIFY(view->isVisible());
    QVERIFY(axis->isVisible());
    QCOMPARE(page->chart()->curve(trace)->pen().color().name(), colour);
    QCOMPARE(axis->label(), axisLabel);
    // Its axis takes room left of the plot, as the nine's do.
    QVERIFY(page->chart()->mainView()->sceneBoundingRect().left() > plotBefore.left());
    QVERIFY(view->yRange().min <= low && view->yRange().max >= high);
    QVERIFY(view->yRange().max - view->yRange().min < 2.0 * (high - low));
    // The other extras stay hidden.
    for (const ExtraMember &member : allExtras) {
        if (name != QLatin1String(member.name))
            QVERIFY(!page->chart()->axis(extraTrace(*page, member.name))->isVisible());
    }

    toggleOf(*page, channel.c_str())->click();
    settle_layout();
    QVERIFY(!view->isVisible());
    QVERIFY(!axis->isVisible());
    QCOMPARE(page->chart()->mainView()->sceneBoundingRect().left(), plotBefore.left());
}

void TestExtraChannels::readoutShowsShownExtras_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("none shown: the nine alone") << 2.0 << QStringList() << QStringList()
                                                 << QStringList {"BeltTemp", "ClutchTemp", "rpm"};
    QTest::newRow("belt at 2.0 s, named for want of a unit")
        << 2.0 << QStringList {"BeltTemp"} << QStringList {"49.5 BeltTemp"} << QStringList {"ClutchTemp", "rpm"};
    QTest::newRow("all three at 2.0 s, SecRPM to one decimal with its unit")
        << 2.0 << QStringList {"SecRPM", "BeltTemp", "ClutchTemp"}
        << QStringList {"49.5 BeltTemp", "79.0 ClutchTemp", "1237.5 rpm"} << QStringList();
    QTest::newRow("clutch in its gap at 1.1 s") << 1.1 << QStringList {"ClutchTemp"} << QStringList {"nan ClutchTemp"}
                                                 << QStringList {"BeltTemp"};
    QTest::newRow("first sample repeats the first record")
        << 0.0 << QStringList {"BeltTemp", "SecRPM"} << QStringList {"40.0 BeltTemp", "1000.0 rpm"}
        << QStringList {"ClutchTemp"};
}

// Guards readouts leaving out a shown extra channel, showing a hidden one, or reading
// another sample, rounding or unit than the channel's.
void TestExtraChannels::readoutShowsShownExtras()
{
    QFETCH(double, time);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    const auto page = showPage(seriesWithExtras());
    QVERIFY(page);
    plot::InfiniteLine *line = page->cursorLines()->place(QPointF(time, 2.0));
    QVERIFY(line);
    // Shown after the line stands: its readout is written again.
    for (const QString &name : shown)
        toggleOf(*page, name.toLatin1().constData())->click();
    // The time, then the nine down to irr/s2, then the shown extras in the log's order.
    QStringList lines;
    for (const QString &text : page->cursorLines()->readout(line)->toPlainText().split(QLatin1Char('\n'))) {
        if (!text.trimmed().isEmpty())
            lines << text.trimmed();
    }
    QCOMPARE(lines.size(), 1 + cvtlog::dataTraceCount + int(expected.size()));
    QVERIFY(lines.at(cvtlog::dataTraceCount).endsWith(QStringLiteral("irr/s2")));
    const QStringList extras = lines.mid(1 + cvtlog::dataTraceCount);
    QCOMPARE(extras, expected);
    for (const QString &name : absent) {
        for (const QString &text : extras)
            QVERIFY2(!text.contains(name), qPrintable(text));
    }
}

void TestExtraChannels::measurementHasExtraRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("cells"); // at A, at B, delta, min, max, mean, gaps

    // A at 0.5 s (record 4), B at 2.0 s (record 19).
    QTest::newRow("belt: even steps, mean midway") << "BeltTemp" << ""
                                                   << QStringList {"42.0", "49.5", "7.5", "42.0", "49.5", "45.75", ""};
    // Records 4 ... 19 but 9, 10 and 11: 13 values summing to 13 x 60 + 154.
    QTest::newRow("clutch: three gaps left out of the mean")
        << "ClutchTemp" << "" << QStringList {"64.0", "79.0", "15.0", "64.0", "79.0", "71.85", "3"};
    QTest::newRow("SecRPM: one decimal, its unit") << "SecRPM" << "rpm"
                                                   << QStringList {"1050.0", "1237.5", "187.5", "1050.0", "1237.5",
                                                                   "1143.8", ""};
}

// Guards the measurement leaving out extra channels, measuring them over another span,
// counting their NaN samples as values, or colouring a hidden channel's row as shown.
void TestExtraChannels::measurementHasExtraRows()
{
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QStringList, cells);
    const auto page = showPage(seriesWithExtras());
    QVERIFY(page);
    QVERIFY(page->cursorLines()->place(QPointF(0.5, 2.0)));
    QVERIFY(page->cursorLines()->place(QPointF(2.0, 2.0)));
    QTableWidget *table = page->measurementTable()->table();
    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, MeasurementTable::TraceColumn)->text() == name)
            row = r;
    }
    QVERIFY2(row > cvtlog::dataTraceCount, "an extra channel's row after the nine's");
    QCOMPARE(table->item(row, MeasurementTable::UnitColumn)->text(), unit);
    for (int i = 0; i < cells.size(); ++i)
        QCOMPARE(table->item(row, MeasurementTable::AtAColumn + i)->text(), cells.at(i));

    // Hidden, the row is greyed as a hidden trace's; shown, it takes the channel's colour.
    const std::string channel = name.toStdString();
    const cvtlog::Trace &trace = extraTrace(*page, channel.c_str());
    const QColor grey = page->measurementTable()->palette().color(QPalette::Disabled, QPalette::Text);
    QCOMPARE(table->item(row, MeasurementTable::MeanColumn)->foreground().color(), grey);
    toggleOf(*page, channel.c_str())->click();
    QCOMPARE(table->item(row, MeasurementTable::MeanColumn)->foreground().color(), QColor::fromRgb(trace.colour));
}

// Guards the copied measurement leaving out the extra channels or rounding them.
void TestExtraChannels::copiedMeasurementHasExtraRows()
{
    const auto page = showPage(seriesWithExtras());
    QVERIFY(page);
    QVERIFY(page->cursorLines()->place(QPointF(0.5, 2.0)));
    QVERIFY(page->cursorLines()->place(QPointF(2.0, 2.0)));
    page->measurementTable()->copyMeasurements();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    // Header, time, the nine, the three, and the empty field after the last '\n'.
    QCOMPARE(lines.size(), 2 + cvtlog::dataTraceCount + 3 + 1);
    const int first = 2 + cvtlog::dataTraceCount;
    QCOMPARE(lines.at(first), QStringLiteral("BeltTemp\t\t42\t49.5\t7.5\t42\t49.5\t45.75\t0"));
    QCOMPARE(lines.at(first + 1), QStringLiteral("ClutchTemp\t\t64\t79\t15\t64\t79\t%1\t3").arg(shortest(934.0 / 13.0)));
    QCOMPARE(lines.at(first + 2), QStringLiteral("SecRPM\trpm\t1050\t1237.5\t187.5\t1050\t1237.5\t1143.75\t0"));
}

void TestExtraChannels::shiftCurveOffersExtrasByName_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("shown");
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");

    QTest::newRow("belt against RPM coloured by TPS") << "BeltTemp" << "RPM" << "TPS" << 51 << 40.0 << 64.5;
    QTest::newRow("coloured by clutch: its gaps left out") << "BeltTemp" << "SecRPM" << "ClutchTemp" << 48 << 40.0
                                                          << 64.5;
    QTest::newRow("clutch as X, by time") << "ClutchTemp" << "VSS" << "time" << 48 << 60.0 << 109.0;
    QTest::newRow("the nine as ever") << "VSS" << "RPM" << "one colour" << 51 << 0.0 << 49.0;
}

// Guards the shift curve offering no extra channel, or drawing another channel than the
// one named.
void TestExtraChannels::shiftCurveOffersExtrasByName()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, colour);
    QFETCH(int, shown);
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    const auto page = showPage(seriesWithExtras());
    QVERIFY(page);
    page->setShiftCurveShown(true);
    settle_layout();
    xy::ShiftCurveView *view = page->shiftCurveView();
    // Time and one colour keep their rows; the extras follow them.
    QCOMPARE(view->colourChoice()->itemText(xy::ShiftCurveView::colourByTime), QStringLiteral("time"));
    QCOMPARE(view->colourChoice()->itemText(xy::ShiftCurveView::oneColour), QStringLiteral("one colour"));
    const auto choose = [](QComboBox *box, const QString &text) {
        const int row = box->findText(text);
        if (row >= 0)
            box->setCurrentIndex(row);
        return row >= 0;
    };
    QVERIFY(choose(view->xChoice(), x));
    QVERIFY(choose(view->yChoice(), y));
    QVERIFY(choose(view->colourChoice(), colour));
    QVERIFY(choose(view->sampleChoice(), QStringLiteral("Whole log")));
    QCOMPARE(QString::fromStdString(view->xSelection().channel), x);
    view->finishPicture();
    QCOMPARE(int(view->summary().shown), shown);
    QCOMPARE(int(view->summary().leftOut), records + 1 - shown);
    QVERIFY(view->summary().x);
    QCOMPARE(view->summary().x->min, xMin);
    QCOMPARE(view->summary().x->max, xMax);
}

// Guards a reload losing the extra channels' flags and ranges, taking them by place
// rather than by name, or tripping over a channel the reloaded log no longer has.
void TestExtraChannels::stateKeepsExtrasByName()
{
    const auto page = showPage(seriesWithExtras());
    QVERIFY(page);
    toggleOf(*page, "SecRPM")->click();
    toggleOf(*page, "ClutchTemp")->click();
    page->chart()->view(extraTrace(*page, "ClutchTemp"))->setYRange(55.0, 95.0, 0.0);
    const PageState state = page->state();
    QCOMPARE(state.extraShown,
             (std::map<std::string, bool> {{"BeltTemp", false}, {"ClutchTemp", true}, {"SecRPM", true}}));
    QCOMPARE(state.extraVerticalRanges.size(), std::size_t(1));
    QCOMPARE(state.extraVerticalRanges.at("ClutchTemp"), (plot::Range {55.0, 95.0}));

    // The same log again: everything as it was.
    const auto same = showPage(seriesWithExtras());
    QVERIFY(same);
    same->restore(state);
    QVERIFY(same->state() == state);

    // A log whose channels changed: ClutchTemp now first, SecRPM gone, a new one.
    const auto changed = showPage(makeSeries({{"ClutchTemp", "", 2, clutchTemp},
                                              {"BeltTemp", "", 2, beltTemp},
                                              {"OilTemp", "", 2, secRpm}}));
    QVERIFY(changed);
    changed->restore(state);
    QVERIFY(toggleOf(*changed, "ClutchTemp")->isChecked());
    QVERIFY(!toggleOf(*changed, "BeltTemp")->isChecked());
    QVERIFY(!toggleOf(*changed, "OilTemp")->isChecked());
    QVERIFY(changed->chart()->view(extraTrace(*changed, "ClutchTemp"))->isVisible());
    QCOMPARE(changed->chart()->view(extraTrace(*changed, "ClutchTemp"))->yRange(), (plot::Range {55.0, 95.0}));
    QVERIFY(changed->chart()->view(extraTrace(*changed, "BeltTemp"))->autoRangeEnabled(plot::ViewBox::YAxis));
    const PageState after = changed->state();
    QCOMPARE(after.extraShown,
             (std::map<std::string, bool> {{"BeltTemp", false}, {"ClutchTemp", true}, {"OilTemp", false}}));
    QCOMPARE(after.shown, state.shown);
}

// Guards the compared log's channel of the same name not drawn, read, measured or plotted
// beside the page's, one the compared log lacks taken from something else, or one only it
// has drawn at all.
void TestExtraChannels::comparedLogDrawsChannelsOfSameName()
{
    const auto page = showPage(seriesWithExtras());
    QVERIFY(page);
    // The compared log: BeltTemp 5 degrees warmer, no ClutchTemp, a channel of its own.
    const auto compared =
        makeSeries({{"OnlyThere", "", 2, clutchTemp}, {"BeltTemp", "", 2, [](int r) { return 45.0 + 0.5 * r; }}});
    page->compareWith(ComparedLog {PageData(compared), QStringLiteral("/nowhere/other.json"), QStringLiteral("other")},
                      0.0);
    const cvtlog::Trace &belt = extraTrace(*page, "BeltTemp");
    const cvtlog::Trace &clutch = extraTrace(*page, "ClutchTemp");
    QVERIFY(page->chart()->comparedCurve(belt));
    QVERIFY(!page->chart()->comparedCurve(clutch));
    QVERIFY(!page->chart()->traces().byName("OnlyThere"));
    QCOMPARE(page->chart()->viewCount(), cvtlog::traceCount + 3);
    QVERIFY(page->chart()->comparedCurve(belt)->pen().style() != Qt::SolidLine);

    toggleOf(*page, "BeltTemp")->click();
    toggleOf(*page, "ClutchTemp")->click();
    plot::InfiniteLine *line = page->cursorLines()->place(QPointF(2.0, 2.0));
    QVERIFY(line);
    const QString text = page->cursorLines()->readout(line)->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("49.5 BeltTemp | 54.5 BeltTemp")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("79.0 ClutchTemp | \u2013")), qPrintable(text));

    QVERIFY(page->cursorLines()->place(QPointF(0.5, 2.0)));
    const MeasurementTable *table = page->measurementTable();
    const int belts = int(cvtlog::dataChannels.size());
    QCOMPARE(table->table()->item(table->comparedRow(belts), MeasurementTable::MeanColumn)->text(),
             QStringLiteral("50.75"));
    QCOMPARE(table->table()->item(table->differenceRow(belts), MeasurementTable::MeanColumn)->text(),
             QStringLiteral("5.0"));
    QCOMPARE(table->table()->item(table->comparedRow(belts + 1), MeasurementTable::MeanColumn)->text(),
             QStringLiteral("\u2013"));

    // The shift curve outlines the compared log's samples of the channel of the same name,
    // and none where it has no such channel.
    page->setShiftCurveShown(true);
    settle_layout();
    xy::ShiftCurveView *view = page->shiftCurveView();
    view->sampleChoice()->setCurrentIndex(xy::ShiftCurveView::WholeLog);
    view->xChoice()->setCurrentIndex(view->xChoice()->findText(QStringLiteral("BeltTemp")));
    view->finishPicture();
    QCOMPARE(int(view->comparedSummary().shown), records + 1);
    QCOMPARE(view->comparedSummary().x, (std::optional<plot::Range>(plot::Range {45.0, 69.5})));
    view->xChoice()->setCurrentIndex(view->xChoice()->findText(QStringLiteral("ClutchTemp")));
    view->finishPicture();
    QCOMPARE(int(view->comparedSummary().shown), 0);
    QCOMPARE(int(view->summary().shown), records + 1 - 3);

    page->stopComparing();
    QVERIFY(!page->chart()->comparedCurve(belt));
}

QTEST_MAIN(TestExtraChannels)
#include "tst_extra_channels.moc"
