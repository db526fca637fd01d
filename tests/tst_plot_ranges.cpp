/*
 * Qt Test cases for the arithmetic of axis ranges and for passing a range between linked members.
 * The first group feeds literal values to free functions and Range methods for bounds, margins,
 * ordering, zooming and pixel mapping, with much weight on overflow and lost precision. The second
 * mostly builds a Chain of ten LinkedRange members, changes one of them, and checks the ranges,
 * auto-fit flags or listener calls of the others. No window is needed, since nothing is drawn.
 */
#include "plot/linked_range.h"
#include "plot/view_range.h"
#include "test_support.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using plot::LinkedRange;
using plot::Range;

// Lets QTest store a vector of doubles in a data column; it has to come before the first use of
// that column type.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// Ten members linked in a chain: member k follows member k - 1.
struct Chain
{
    static constexpr int size = 10;
    // Held by pointer so that one member can be destroyed on its own while the others keep the
    // addresses their links refer to.
    std::array<std::unique_ptr<LinkedRange>, size> members;
    // Listener calls per member since the chain was built.
    std::array<int, size> notified{};

    Chain()
    {
        for (int k = 0; k < size; ++k) {
            members[k] = std::make_unique<LinkedRange>();
            // The listener holds this Chain's address, so a Chain must stay where it was
            // constructed.
            members[k]->setListener([this, k] { ++notified[k]; });
        }
        for (int k = 1; k < size; ++k)
            members[k]->setLink(members[k - 1].get());
        // Linking may itself call listeners, as a follower takes over its leader's range. Clearing
        // the counts here lets a test count its own changes alone.
        notified.fill(0);
    }
    // Dereferences without a check, so an index must not be used after its member has been reset.
    LinkedRange &operator[](int k) { return *members[k]; }
};

} // namespace

class TestPlotRanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { failOnAnyWarning(); }
    void init() { failOnAnyWarning(); }

    void finiteBoundsIgnoreNonFinite_data()
    {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<bool>("found");
        QTest::addColumn<Range>("bounds");
        const double inf = qInf();
        // Only 1.0 and -2.0 are finite, which leaves -2 to 1 as the bounds.
        QTest::newRow("NaN and infinities among values") << std::vector<double>{qQNaN(), 1.0, inf, -2.0, -inf} << true
                                                         << Range{-2.0, 1.0};
        QTest::newRow("single value") << std::vector<double>{3.5} << true << Range{3.5, 3.5};
        // Where nothing is found, the Range{} merely fills the column; the test does not compare
        // it.
        QTest::newRow("only NaN") << std::vector<double>{qQNaN(), qQNaN()} << false << Range{};
        QTest::newRow("empty") << std::vector<double>{} << false << Range{};
    }
    // Guards a NaN or infinity turning the fitted range into NaN or infinity.
    void finiteBoundsIgnoreNonFinite()
    {
        QFETCH(std::vector<double>, values);
        QFETCH(bool, found);
        QFETCH(Range, bounds);
        // For an empty vector data() may be null, so the function has to cope with a null pointer
        // together with a size of 0.
        const std::optional<Range> result = plot::finiteBounds(values.data(), values.size());
        QCOMPARE(result.has_value(), found);
        if (found)
            QCOMPARE(*result, bounds);
    }

    void fitted_data()
    {
        QTest::addColumn<Range>("bounds");
        QTest::addColumn<Range>("fitted");
        // The span of 10 times 0.02 gives 0.2 on either side, hence -0.2 to 10.2.
        QTest::newRow("margin of two percent") << Range{0.0, 10.0} << Range{-0.2, 10.2};
        // Flat data has no span to take a margin from, so a tenth of the magnitude is expected on
        // either side: 0.5 for the value 5 and 0.3 for -3.
        QTest::newRow("single positive value") << Range{5.0, 5.0} << Range{4.5, 5.5};
        QTest::newRow("single negative value") << Range{-3.0, -3.0} << Range{-3.3, -2.7};
        // A tenth of zero would still be an empty range, so a fixed half unit on either side is
        // expected instead.
        QTest::newRow("single zero") << Range{0.0, 0.0} << Range{-0.5, 0.5};
    }
    // Guards a zero span for flat data, and data drawn on the view's very edge.
    void fitted()
    {
        QFETCH(Range, bounds);
        QFETCH(Range, fitted);
        const Range result = plot::fittedRange(bounds, 0.02);
        QCOMPARE(result.min, fitted.min);
        QCOMPARE(result.max, fitted.max);
    }

    void fittedShowsExtremes_data()
    {
        QTest::addColumn<Range>("bounds");
        const double largest = std::numeric_limits<double>::max();
        // Here max - min exceeds the largest double and becomes infinite, as it does for the row
        // with 1e308 below, where the span would be 2e308.
        QTest::newRow("all the finite doubles") << Range{-largest, largest};
        QTest::newRow("plus and minus 1e308") << Range{-1e308, 1e308};
        QTest::newRow("largest double alone") << Range{largest, largest};
        QTest::newRow("lowest double alone") << Range{-largest, -largest};
        QTest::newRow("1e300 and its neighbouring double") << Range{1e300, 1.0000000000000002e300};
        // Doubles near 1e16 are 2 apart, so these two are neighbours. No value lies between them
        // and the range has to be widened to be of use.
        QTest::newRow("1e16 and 1e16 + 2") << Range{1e16, 1e16 + 2.0};
        QTest::newRow("zero and 1e-300") << Range{0.0, 1e-300};
        // Spreading this span over 1000 pixels would need a scale above the largest double, so the
        // fitted range must be wider than the data.
        QTest::newRow("zero and the smallest double") << Range{0.0, std::numeric_limits<double>::denorm_min()};
        QTest::newRow("engine speeds and a 3.4e38 marker") << Range{800.0, 3.4e38};
    }
    // Guards data of extreme magnitude or minute spread getting no range, an infinite
    // span, or one that pixels cannot resolve.
    void fittedShowsExtremes()
    {
        QFETCH(Range, bounds);
        const Range fitted = plot::fittedRange(bounds, 0.02);
        QVERIFY(plot::isUsable(fitted));
        QVERIFY(fitted.min <= bounds.min && fitted.max >= bounds.max);
        const double magnitude = std::max(std::abs(fitted.min), std::abs(fitted.max));
        // The span must be at least 1e-12 of the largest end. For 1e16 that is 1e4, although the
        // data are just 2 apart. Half the span is used because the full one can overflow.
        QVERIFY(fitted.halfSpan() * 2.0 >= magnitude * 1e-12);
        const QTransform t = plot::viewToPixelTransform(Range{0.0, 1.0}, fitted, QSizeF(1000.0, 1000.0));
        // Pixel y grows downwards while view y grows upwards, so the vertical scale m22 has to be
        // negative.
        QVERIFY(t.m22() < 0.0 && std::isfinite(t.m22()) && std::isfinite(t.dy()));
        for (const double value : {bounds.min, bounds.max}) {
            const double pixel = value * t.m22() + t.dy();
            // Half a pixel of slack covers rounding. With values near 1e16 and a span of 1e4, the
            // scale is -0.1 and the product about 1e15, where doubles are 0.125 apart.
            QVERIFY2(pixel >= -0.5 && pixel <= 1000.5, qPrintable(QString::number(pixel)));
        }
    }

    void widestRange_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("fraction");
        const double largest = std::numeric_limits<double>::max();
        QTest::newRow("lowest") << -largest << 0.0;
        QTest::newRow("zero") << 0.0 << 0.5;
        // Half the largest double lies 1.5 units of that size above the lower end, out of a total
        // of 2, hence 0.75.
        QTest::newRow("half the largest") << largest / 2.0 << 0.75;
        QTest::newRow("largest") << largest << 1.0;
    }
    // Guards infinite spans turning the mapping of the widest range into NaN.
    void widestRange()
    {
        QFETCH(double, value);
        QFETCH(double, fraction);
        const double largest = std::numeric_limits<double>::max();
        const Range widest{-largest, largest};
        QCOMPARE(widest.fraction(value), fraction);
        QCOMPARE(widest.valueAt(fraction), value);
        // The scale is pixels per unit, here 1000 over twice the largest double, so multiplying by
        // the largest gives 500. An infinite span would give a scale of 0 instead.
        QCOMPARE(widest.scale(1000.0) * largest, 500.0);
    }

    void zoomAtExtremes_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<Range>("zoomed");
        const double largest = std::numeric_limits<double>::max();
        // Doubling this range would overflow at both ends, so each end is expected to stop at the
        // largest finite value.
        QTest::newRow("out stops at the largest doubles") << 2.0 << Range{-largest, largest};
        QTest::newRow("in halves the widest range") << 0.5 << Range{-largest / 2.0, largest / 2.0};
    }
    // Guards zooming the widest range into infinities, or refusing it.
    void zoomAtExtremes()
    {
        QFETCH(double, factor);
        QFETCH(Range, zoomed);
        const double largest = std::numeric_limits<double>::max();
        QCOMPARE(plot::zoomedRange(Range{-largest, largest}, factor, 0.0), zoomed);
    }

    void ordered_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<Range>("range");
        QTest::newRow("in order") << 1.0 << 2.0 << true << Range{1.0, 2.0};
        QTest::newRow("swapped") << 2.0 << -1.0 << true << Range{-1.0, 2.0};
        // Equal ends are accepted and widened by half a unit each way, unlike a NaN or infinite
        // end, which yields no range.
        QTest::newRow("equal ends widened") << 0.0 << 0.0 << true << Range{-0.5, 0.5};
        QTest::newRow("NaN end") << qQNaN() << 1.0 << false << Range{};
        QTest::newRow("infinite end") << 0.0 << qInf() << false << Range{};
    }
    // Guards a view taking a reversed, empty or non-finite range from its caller.
    void ordered()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(bool, usable);
        QFETCH(Range, range);
        const std::optional<Range> result = plot::orderedRange(a, b);
        QCOMPARE(result.has_value(), usable);
        if (usable)
            QCOMPARE(*result, range);
    }

    void pixelMapping_data()
    {
        QTest::addColumn<QPointF>("view");
        QTest::addColumn<QPointF>("pixel");
        QTest::newRow("top left") << QPointF(0.0, 1.0) << QPointF(0.0, 0.0);
        QTest::newRow("bottom right") << QPointF(10.0, -1.0) << QPointF(200.0, 100.0);
        QTest::newRow("centre") << QPointF(5.0, 0.0) << QPointF(100.0, 50.0);
        // Over 200 by 100 pixels a unit is 20 pixels in x and 50 in y, with y counted down from 1.
        // So x is -5 * 20 = -100 and y is (1 - 3) * 50 = -100; points outside the range are not
        // clamped.
        QTest::newRow("outside the range") << QPointF(-5.0, 3.0) << QPointF(-100.0, -100.0);
    }
    // Guards a flipped or offset y axis and wrong scales in the view transform.
    void pixelMapping()
    {
        QFETCH(QPointF, view);
        QFETCH(QPointF, pixel);
        const QTransform t = plot::viewToPixelTransform(Range{0.0, 10.0}, Range{-1.0, 1.0}, QSizeF(200.0, 100.0));
        QCOMPARE(t.map(view), pixel);
        // Mapping back must return the starting point, as turning a pointer position into data
        // values depends on it.
        QCOMPARE(t.inverted().map(pixel), view);
    }

    void zoom_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("anchor");
        QTest::addColumn<Range>("zoomed");
        // Distances from the anchor are multiplied by the factor: 2 - 2 * 0.5 = 1 and 2 + 8 * 0.5
        // = 6, so the anchor keeps its relative place at one fifth of the range.
        QTest::newRow("in about an inner point") << Range{0.0, 10.0} << 0.5 << 2.0 << Range{1.0, 6.0};
        QTest::newRow("out about the left end") << Range{0.0, 10.0} << 2.0 << 0.0 << Range{0.0, 20.0};
        QTest::newRow("factor zero ignored") << Range{0.0, 10.0} << 0.0 << 2.0 << Range{0.0, 10.0};
        QTest::newRow("NaN factor ignored") << Range{0.0, 10.0} << qQNaN() << 2.0 << Range{0.0, 10.0};
    }
    // Guards the pointer's data point sliding away while zooming, and bad factors.
    void zoom()
    {
        QFETCH(Range, range);
        QFETCH(double, factor);
        QFETCH(double, anchor);
        QFETCH(Range, zoomed);
        QCOMPARE(plot::zoomedRange(range, factor, anchor), zoomed);
    }

    // Guards zooming in until neighbouring doubles can no longer tell pixels apart.
    void zoomStopsAtResolution()
    {
        Range range{1e6, 1e6 + 1.0};
        // Without a limit, 200 halvings would shrink the span to about 1e-60. The limit near 1e6
        // is 1e-6, reached after some 20 steps, and the remaining steps must leave a usable range.
        for (int step = 0; step < 200; ++step)
            range = plot::zoomedRange(range, 0.5, 1e6 + 0.25);
        QVERIFY(plot::isUsable(range));
        // The factor 0.999 allows for rounding, as doubles near 1e6 are about 1e-10 apart.
        QVERIFY(range.span() >= 1e6 * 1e-12 * 0.999);
        QVERIFY(range.min <= 1e6 + 0.25 && range.max >= 1e6 + 0.25);
    }

    void chainPropagation_data()
    {
        QTest::addColumn<int>("origin");
        // Starting at the first member the change runs from leader to follower, from the last it
        // runs the other way, and from the middle it has to go both ways.
        QTest::newRow("from the first member") << 0;
        QTest::newRow("from the last member") << Chain::size - 1;
        QTest::newRow("from the middle") << 4;
    }
    // Guards a change stopping half-way along a chain, or members told twice.
    void chainPropagation()
    {
        QFETCH(int, origin);
        Chain chain;
        chain[origin].setRange(Range{3.0, 7.0});
        for (int k = 0; k < Chain::size; ++k) {
            QCOMPARE(chain[k].range(), (Range{3.0, 7.0}));
            QCOMPARE(chain.notified[k], 1);
        }
        // Setting the range it already has must call no listener, so the counts stay at 1.
        chain[origin].setRange(Range{3.0, 7.0});
        for (int k = 0; k < Chain::size; ++k)
            QCOMPARE(chain.notified[k], 1);
    }

    // Guards automatic fitting left on somewhere after a pan or zoom by hand.
    void rangeByHandStopsFittingEverywhere()
    {
        Chain chain;
        chain[0].setAutoFit(true);
        chain[5].setAutoFit(true);
        // The change comes from a member that was not fitting itself, so the flag must be cleared
        // across links and not just where the range was set.
        chain[9].setRange(Range{0.0, 2.0});
        for (int k = 0; k < Chain::size; ++k)
            QVERIFY(!chain[k].autoFit());
    }

    // Guards a data-less member (the cursors' view) fitting to one member's data instead of all.
    void fittingCoversEveryMembersData()
    {
        Chain chain;
        chain[3].setBoundsProvider([] { return std::optional<Range>(Range{0.0, 10.0}); });
        chain[7].setBoundsProvider([] { return std::optional<Range>(Range{-5.0, 2.0}); });
        // Member 0 has no bounds provider, so it can fit only by asking the others. The providers
        // are in place before fitting is switched on.
        chain[0].setAutoFit(true);
        // The union of 0 to 10 and -5 to 2 is -5 to 10; two percent of 15 adds 0.3 on either side,
        // giving -5.3 to 10.3.
        const Range expected = plot::fittedRange(Range{-5.0, 10.0}, 0.02);
        for (int k = 0; k < Chain::size; ++k)
            QCOMPARE(chain[k].range(), expected);
    }

    // Guards fitting with no data moving the range somewhere arbitrary.
    void fittingWithoutDataKeepsRange()
    {
        Chain chain;
        // Comes before setAutoFit(), because setting a range by hand switches fitting off.
        chain[2].setRange(Range{4.0, 8.0});
        chain[2].setBoundsProvider([] { return std::optional<Range>(); });
        chain[2].setAutoFit(true);
        QCOMPARE(chain[9].range(), (Range{4.0, 8.0}));
        // Finding no data must not switch fitting off.
        QVERIFY(chain[2].autoFit());
    }

    // Guards a member joining a chain keeping its own range.
    void joiningTakesLeadersRange()
    {
        LinkedRange leader(Range{1.0, 2.0});
        LinkedRange follower(Range{5.0, 9.0});
        follower.setLink(&leader);
        QCOMPARE(follower.range(), (Range{1.0, 2.0}));
    }

    // Guards a broken link still passing changes, or unlinking the wrong side.
    void unlinkSplitsChain()
    {
        Chain chain;
        // Member 5 drops its leader, member 4, which leaves two chains: 0 to 4 and 5 to 9. Changes
        // are then made at both outer ends, so each half is checked for leaks from the other.
        chain[5].setLink(nullptr);
        chain[9].setRange(Range{1.0, 4.0});
        QCOMPARE(chain[4].range(), Range());
        QCOMPARE(chain[5].range(), (Range{1.0, 4.0}));
        chain[0].setRange(Range{-1.0, 0.0});
        QCOMPARE(chain[4].range(), (Range{-1.0, 0.0}));
        QCOMPARE(chain[9].range(), (Range{1.0, 4.0}));
    }

    // Guards dangling links after a member in the middle of a chain is destroyed.
    void destroyedMemberLeavesChain()
    {
        Chain chain;
        // Member 6 loses its leader and member 4 its follower. The two sides are expected to stay
        // apart, not to be joined across the gap.
        chain.members[5].reset();
        chain[9].setRange(Range{2.0, 3.0});
        QCOMPARE(chain[6].range(), (Range{2.0, 3.0}));
        QCOMPARE(chain[4].range(), Range());
        chain[4].setRange(Range{7.0, 8.0});
        QCOMPARE(chain[0].range(), (Range{7.0, 8.0}));
    }

    // Guards endless recursion when links close a loop.
    void loopOfLinksEnds()
    {
        Chain chain;
        // Member 0 now follows member 9, so a change from member 4 can reach the others from both
        // sides. The counts are not cleared again, so closing the loop between equal ranges must
        // not call listeners either.
        chain[0].setLink(&chain[9]);
        chain[4].setRange(Range{5.0, 6.0});
        for (int k = 0; k < Chain::size; ++k) {
            QCOMPARE(chain[k].range(), (Range{5.0, 6.0}));
            QCOMPARE(chain.notified[k], 1);
        }
    }

    // Guards members told of a change that a listener has already replaced by a newer one.
    void listenerChangingRangeWins()
    {
        Chain chain;
        std::array<Range, Chain::size> seen{};
        std::array<int, Chain::size> told{};
        bool changedOnce = false;
        for (int k = 0; k < Chain::size; ++k) {
            // Replaces the counting listener from Chain; seen keeps the range found at the latest
            // call, told the number of calls.
            chain[k].setListener([&, k] {
                seen[k] = chain[k].range();
                ++told[k];
                if (k == 2 && !changedOnce) {
                    // Set before setRange(), because that call notifies this same listener again
                    // before it returns.
                    changedOnce = true;
                    chain[2].setRange(Range{10.0, 20.0});
                }
            });
        }
        chain[0].setRange(Range{1.0, 2.0});
        for (int k = 0; k < Chain::size; ++k) {
            QCOMPARE(chain[k].range(), (Range{10.0, 20.0}));
            QCOMPARE(seen[k], (Range{10.0, 20.0}));
            // The first round tells 0, 1 and 2, then member 2 sets the new range and a nested
            // round tells all ten. The first round must stop there, so members 0 to 2 count 2
            // calls and 3 to 9 count 1.
            QCOMPARE(told[k], k <= 2 ? 2 : 1);
        }
    }
};

// Creates a QCoreApplication without a GUI, so these tests can run without a display.
QTEST_GUILESS_MAIN(TestPlotRanges)
#include "tst_plot_ranges.moc"
