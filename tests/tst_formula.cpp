/*
 * Checks the formula language from text to values: a formula is parsed against a channel lookup,
 * compiled to a program and evaluated in blocks over a log's samples. Expected values come from
 * three places: constants and hand-worked tables, a slow sample-by-sample evaluator that walks the
 * parsed nodes, and the known behaviour of a recorded drive. Results in the tables are compared
 * bit by bit, so the order of floating-point operations counts as part of what is expected. Other
 * tests pin the exact text and column of each parse error, and the ordering and cycle detection of
 * formulas that read one another.
 */
#include "test_support.h"

#include "log/channels.h"
#include "log/formula/formula_eval.h"
#include "log/formula/formula_parser.h"
#include "log/formula/formula_set.h"
#include "log/log_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <span>
#include <vector>

using namespace cvtlog::formula;

namespace {

constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using Values = std::vector<double>;

// Equal as values: the same bits but for NaN, any NaN matching any NaN.
bool same(double a, double b)
{
    // NaN is settled first because NaNs may differ in their bits and == is false for them. The
    // byte comparison that follows also tells 0.0 from -0.0, which == would take as equal.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QString text(const Values &values)
{
    // Seventeen significant digits are enough to tell any two different doubles apart, so a
    // mismatch in the last bit shows in the failure message.
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'g', 17);
    return parts.join(QLatin1String(", "));
}

// The channels of a small log, named as the log's are: VSS and RPM, with the inputs of
// every other channel empty.
struct Log
{
    // Indexed by cvtlog::channelIndex. A channel left empty gives an empty span, so a formula run
    // over this log may read only the channels the test has filled.
    std::vector<Values> channels = std::vector<Values>(cvtlog::channels.size());
    // Held apart from the channels because a log may have samples and no channel data at all, as
    // the one for the constant formulas does.
    std::size_t size = 0;

    // The spans point into channels and own nothing: the Log must outlive them and its vectors
    // must not be resized while they are in use.
    std::vector<std::span<const double>> inputs() const
    {
        std::vector<std::span<const double>> spans;
        for (const Values &values : channels)
            spans.emplace_back(values);
        return spans;
    }
};

Log handWorkedLog()
{
    Log log;
    log.size = 6;
    log.channels[std::size_t(cvtlog::channelIndex("VSS"))] = {0, 2.5, 5, qnan, 10, 12.5};
    log.channels[std::size_t(cvtlog::channelIndex("RPM"))] = {1000, 1500, 2000, 2500, 3000, 3500};
    return log;
}

// The formula evaluated one operation at a time over the whole log, each node's values
// worked out sample by sample from its definition: the oracle for the block evaluation.
Values reference(const Formula &formula, int node, const Log &log)
{
    // Works from the leaves up: each argument is evaluated over the whole log before the node
    // itself, so shifts, windows and sums can index their argument freely without any notion of a
    // block.
    const Node &n = formula.nodes[std::size_t(node)];
    const std::size_t size = log.size;
    std::vector<Values> args;
    for (int arg : n.args)
        args.push_back(reference(formula, arg, log));
    // NaN counts as false, like zero. Hence !(0/0) is 1, and an if whose condition is NaN takes
    // its last argument.
    const auto truth = [](double x) { return !std::isnan(x) && x != 0.0; };
    const auto anyNan = [](std::initializer_list<double> xs) {
        return std::any_of(xs.begin(), xs.end(), [](double x) { return std::isnan(x); });
    };
    Values out(size);
    // Carries the integral from one sample to the next, so the samples must be visited in
    // ascending order.
    double sum = 0.0;
    for (std::size_t k = 0; k < size; ++k) {
        // An argument the operation doesn't have reads as 0, which lets all operations share a, b
        // and c.
        const double a = args.size() > 0 ? args[0][k] : 0.0;
        const double b = args.size() > 1 ? args[1][k] : 0.0;
        const double c = args.size() > 2 ? args[2][k] : 0.0;
        double &o = out[k];
        switch (n.op) {
        case Op::Number: o = n.number; break;
        case Op::Input: o = log.channels[std::size_t(n.param)][k]; break;
        // Divided by 10 rather than multiplied by 0.1: 3 / 10.0 is the double written 0.3, while 3
        // * 0.1 is 0.30000000000000004 and would fail the bitwise comparison.
        case Op::Time: o = double(k) / 10.0; break;
        case Op::Neg: o = -a; break;
        case Op::Not: o = truth(a) ? 0 : 1; break;
        case Op::Add: o = a + b; break;
        case Op::Sub: o = a - b; break;
        case Op::Mul: o = a * b; break;
        case Op::Div: o = a / b; break;
        case Op::Pow: o = std::pow(a, b); break;
        case Op::Lt: o = a < b; break;
        case Op::Le: o = a <= b; break;
        case Op::Gt: o = a > b; break;
        case Op::Ge: o = a >= b; break;
        case Op::Eq: o = a == b; break;
        // The other comparisons are already false when a side is NaN, but C++'s != is true then.
        // The check makes 0/0 != 1 give 0 like the rest.
        case Op::Ne: o = anyNan({a, b}) ? 0 : a != b; break;
        case Op::And: o = truth(a) && truth(b); break;
        case Op::Or: o = truth(a) || truth(b); break;
        case Op::If: o = truth(a) ? b : c; break;
        case Op::Abs: o = std::abs(a); break;
        case Op::Sqrt: o = std::sqrt(a); break;
        case Op::Exp: o = std::exp(a); break;
        case Op::Ln: o = std::log(a); break;
        case Op::Log10: o = std::log10(a); break;
        case Op::Sin: o = std::sin(a); break;
        case Op::Cos: o = std::cos(a); break;
        case Op::Floor: o = std::floor(a); break;
        case Op::Ceil: o = std::ceil(a); break;
        case Op::Round: o = std::round(a); break;
        // Without the check the result would depend on which side the NaN stands, as std::min only
        // asks whether one value is less. With b first, a tie returns b, which matters for the
        // bits when the two are 0.0 and -0.0.
        case Op::Min: o = anyNan({a, b}) ? qnan : std::min(b, a); break;
        case Op::Max: o = anyNan({a, b}) ? qnan : std::max(b, a); break;
        // The lower bound is applied first and the upper one last, so the upper wins if the bounds
        // are crossed: clamp(5, 3, 0) gives max 5, then min 0.
        case Op::Clamp: o = anyNan({a, b, c}) ? qnan : std::min(c, std::max(b, a)); break;
        case Op::Shift: {
            // Signed, so that a shift to before the log comes out negative instead of wrapping
            // round: VSS[-1] at sample 0 gives j = -1 and so NaN.
            const long long j = (long long)k + n.param;
            o = j >= 0 && j < (long long)size ? args[0][std::size_t(j)] : qnan;
            break;
        }
        // Change per second at ten samples a second: RPM from 1000 to 1500 gives 500 * 10 = 5000.
        // A NaN sample spoils two results, its own and the next one's.
        case Op::Diff: o = k == 0 ? qnan : (args[0][k] - args[0][k - 1]) * 10; break;
        case Op::Integral:
            if (k > 0) {
                // The trapezoid between two samples 0.1 s apart. A step with NaN at either end
                // adds nothing and the sum holds: VSS 0, 2.5, 5, NaN, 10, 12.5 gives 0, 0.125,
                // 0.5, 0.5, 0.5, 1.625.
                const double step = (args[0][k - 1] + args[0][k]) / 2 * 0.1;
                if (!std::isnan(step))
                    sum += step;
            }
            o = sum;
            break;
        case Op::Smooth: {
            Values numbers;
            // The window is odd, so half of it rounded down lies on each side: 3 gives h = 1.
            // Samples beyond the log's ends or NaN are dropped and the mean is taken over those
            // left, so there is no padding with zeros.
            const long long h = n.param / 2;
            for (long long j = (long long)k - h; j <= (long long)k + h; ++j) {
                if (j >= 0 && j < (long long)size && !std::isnan(args[0][std::size_t(j)]))
                    numbers.push_back(args[0][std::size_t(j)]);
            }
            // Stands when the window holds no number at all, which also keeps the division below
            // from having a zero count.
            o = qnan;
            if (!numbers.empty()) {
                // Starts from the first number rather than from 0.0, since 0.0 + -0.0 is 0.0 and
                // would lose the sign of a lone -0.0. Adding from the earliest sample on fixes the
                // rounding as well.
                double s = numbers[0];
                for (std::size_t i = 1; i < numbers.size(); ++i)
                    s += numbers[i];
                o = s / double(numbers.size());
            }
            break;
        }
        }
    }
    return out;
}

// For formulas that must parse: a failure ends the whole test program with the parser's message.
// Tests of the messages themselves call parseFormula directly.
Formula parsed(const QString &text)
{
    const ParseResult result = parseFormula(text.toStdString(), logChannelLookup);
    if (!result)
        qFatal("%s: %s", qPrintable(text), result.message().c_str());
    return *result.formula;
}

} // namespace

class TestFormula : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnAnyWarning(); }

    void constants_data();
    void constants();
    void handLog_data();
    void handLog();
    void blocksMatchReference_data();
    void blocksMatchReference();
    void parseErrors_data();
    void parseErrors();
    void quotedAndAddedNames();
    void formulaSets_data();
    void formulaSets();
    void presetsOnSampleDrive();
};

// Formulas of numbers alone, over a log of three samples: every sample the same value.
void TestFormula::constants_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("expected");
    // Besides plain arithmetic, the rows fix how operators bind: -2^2 is -(2^2) = -4, 2^3^2 is 2^9
    // = 512, and 3 > 2 > 1 is (3 > 2) > 1, that is 1 > 1 = 0. Others fix what NaN does in
    // comparisons and logic, and rounding of halves away from zero.
    const QList<std::pair<const char *, double>> rows = {
        {"1+2*3", 7},           {"(1+2)*3", 9},         {"10-4-3", 3},          {"12/3/2", 2},
        {"-2^2", -4},           {"2^3^2", 512},         {"2^-1", 0.5},          {"(-2)^2", 4},
        {"--3", 3},             {"-3*-2", 6},           {"1e3", 1000},          {".5", 0.5},
        {"1.5e-1", 0.15},       {"1 < 2", 1},           {"2 <= 2", 1},          {"3 > 4", 0},
        {"3 >= 4", 0},          {"1 == 1", 1},          {"1 != 1", 0},          {"1 + 1 < 3", 1},
        {"3 > 2 > 1", 0},       {"1 || 0 && 0", 1},     {"(1 || 0) && 0", 0},   {"!0", 1},
        {"!2", 0},              {"!-1", 0},             {"!(0/0)", 1},          {"!0 + 1", 2},
        {"0/0 == 0/0", 0},      {"0/0 != 0/0", 0},      {"0/0 != 1", 0},        {"0/0 < 1", 0},
        {"0/0 >= 1", 0},        {"0/0 && 1", 0},        {"0/0 || 1", 1},        {"1/0 == 1/0", 1},
        {"1/0", inf},           {"-1/0", -inf},         {"0/0", qnan},           {"1/0 - 1/0", qnan},
        {"1/0 > 1e308", 1},     {"if(0/0, 1, 2)", 2},   {"if(-3, 1, 2)", 1},    {"if(0, 1, 0/0)", qnan},
        {"abs(-2.5)", 2.5},     {"min(3, 2)", 2},       {"max(3, 2)", 3},       {"min(1, 0/0)", qnan},
        {"max(0/0, 1)", qnan},   {"sqrt(16)", 4},        {"sqrt(-1)", qnan},      {"exp(0)", 1},
        {"ln(1)", 0},           {"ln(0)", -inf},        {"log10(1000)", 3},     {"sin(0)", 0},
        {"cos(0)", 1},          {"floor(-2.5)", -3},    {"ceil(-2.5)", -2},     {"round(2.5)", 3},
        {"round(-2.5)", -3},    {"round(0.49999999999999994)", 0},             {"clamp(5, 0, 3)", 3},
        {"clamp(-1, 0, 3)", 0}, {"clamp(2, 0, 3)", 2},  {"clamp(0/0, 0, 3)", qnan},
        {"1 + 2 * 3 > 6 && 2 ^ 2 == 4", 1},             {" ( 1 +2 ) ", 3},
    };
    for (const auto &[formula, expected] : rows)
        QTest::newRow(formula) << QString::fromLatin1(formula) << expected;
}

void TestFormula::constants()
{
    QFETCH(QString, formula);
    QFETCH(double, expected);
    // Three samples and no channel data, so a row that names a channel has nothing to read here.
    const Log log = [] { Log l; l.size = 3; return l; }();
    const Values values = evaluateFormula(compileFormula(parsed(formula)), log.inputs(), log.size);
    for (double v : values)
        QVERIFY2(same(v, expected), qPrintable(text(values)));
}

// Worked by hand over VSS 0, 2.5, 5, NaN, 10, 12.5 and RPM 1000 ... 3500 (km/h, and
// a sample each tenth of a second).
void TestFormula::handLog_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<Values>("expected");
    QTest::newRow("time") << "time" << Values {0, 0.1, 0.2, 0.3, 0.4, 0.5};
    QTest::newRow("a channel") << "VSS" << Values {0, 2.5, 5, qnan, 10, 12.5};
    QTest::newRow("a sample earlier") << "VSS[-1]" << Values {qnan, 0, 2.5, 5, qnan, 10};
    QTest::newRow("two samples later") << "VSS[2]" << Values {5, qnan, 10, 12.5, qnan, qnan};
    QTest::newRow("shifted past the log") << "RPM[6]" << Values(6, qnan);
    // Each shift loses what falls outside the log: RPM[-2] starts with two NaN and has already
    // dropped 3000 and 3500, so moving it back by one leaves NaN at the end too. It is therefore
    // not the same as RPM[-1].
    QTest::newRow("shifted twice") << "RPM[-2][1]" << Values {qnan, 1000, 1500, 2000, 2500, qnan};
    QTest::newRow("shift in seconds") << "shift(RPM, -0.2)" << Values {qnan, qnan, 1000, 1500, 2000, 2500};
    // Seconds become the nearest whole number of samples: 0.04 s is 0.4 of a sample and shifts by
    // none, while 0.06 s in the next row is 0.6 and shifts by one.
    QTest::newRow("shift to the nearest sample") << "shift(RPM, 0.04)" << Values {1000, 1500, 2000, 2500, 3000, 3500};
    QTest::newRow("shift rounded up") << "shift(RPM, .06)" << Values {1500, 2000, 2500, 3000, 3500, qnan};
    QTest::newRow("shift of a formula") << "shift(RPM / 100 + time, 0.1)"
                                         << Values {15.1, 20.2, 25.3, 30.4, 35.5, qnan};
    QTest::newRow("diff") << "diff(RPM)" << Values {qnan, 5000, 5000, 5000, 5000, 5000};
    QTest::newRow("diff across NaN") << "diff(VSS)" << Values {qnan, 25, 25, qnan, qnan, 25};
    QTest::newRow("integral across NaN") << "integral(VSS)" << Values {0, 0.125, 0.5, 0.5, 0.5, 1.625};
    // Each step adds 0.2, and adding it three times in doubles gives 0.6000000000000001, not 0.6.
    // The expected value has to be spelled that way because the comparison is bitwise.
    QTest::newRow("integral of a constant") << "integral(2)" << Values {0, 0.2, 0.4, 0.6000000000000001, 0.8, 1};
    QTest::newRow("integral shifted") << "integral(VSS)[1]" << Values {0.125, 0.5, 0.5, 0.5, 1.625, qnan};
    // Sample 0 has only itself and its right neighbour, (0 + 2.5) / 2 = 1.25. Sample 3 is itself
    // the NaN, yet its neighbours give (5 + 10) / 2 = 7.5.
    QTest::newRow("smooth at the ends and across NaN") << "smooth(VSS, 3)"
                                                       << Values {1.25, 2.5, 3.75, 7.5, 11.25, 11.25};
    QTest::newRow("smooth of one") << "smooth(VSS[-3], 1)" << Values {qnan, qnan, qnan, 0, 2.5, 5};
    // Ten samples on each side cover the whole log from any sample, so each result is 13500 / 6 =
    // 2250.
    QTest::newRow("smooth wider than the log") << "smooth(RPM, 21)" << Values(6, 2250);
    QTest::newRow("smooth of no numbers") << "smooth(VSS[-5] * 0/0, 3)" << Values(6, qnan);
    // && binds tighter than ||. Samples 0 and 3 are 1 through !VSS, for VSS is 0 and NaN there;
    // sample 5 is 0 because RPM 3500 is not below 3500 and VSS is not zero.
    QTest::newRow("logic on channels") << "VSS > 2 && RPM < 3500 || !VSS"
                                       << Values {1, 1, 1, 1, 1, 0};
    QTest::newRow("if on a gap") << "if(VSS, RPM, -1)" << Values {-1, 1500, 2000, -1, 3000, 3500};
}

void TestFormula::handLog()
{
    QFETCH(QString, formula);
    QFETCH(Values, expected);
    const Log log = handWorkedLog();
    // Blocks of 1, 2 and 5 cut the six samples in different places, so that shifts, windows and
    // running sums have to reach across a boundary even in so short a log.
    for (std::size_t block : {std::size_t(1), std::size_t(2), std::size_t(5), defaultBlockSize}) {
        const Values values = evaluateFormula(compileFormula(parsed(formula)), log.inputs(), log.size, block);
        // Must come before the loop, which indexes expected by the positions in values.
        QCOMPARE(values.size(), expected.size());
        for (std::size_t k = 0; k < values.size(); ++k)
            QVERIFY2(same(values[k], expected[k]),
                     qPrintable(QStringLiteral("block %1: %2").arg(block).arg(text(values))));
    }
}

// A log of 2,600 samples, longer than two blocks of 1,024, with NaN on both sides of
// their boundaries and infinities here and there: every formula's values the same bits
// as the reference's, for blocks of the default size, of 1,024, of awkward small ones and
// of one longer than the log.
void TestFormula::blocksMatchReference_data()
{
    QTest::addColumn<QString>("formula");
    // These may read only VSS, RPM and RR, the channels the test fills. Many nest a look ahead or
    // back inside a running sum or window, where block evaluation is hardest. VSS[3000] and the
    // shift by 300 s (3,000 samples) reach past all 2,600 samples, while integral(VSS)[2599]
    // leaves only sample 0 inside the log.
    for (const char *formula :
         {"100 * (RPM - 9.5 * VSS * RR) / RPM", "if(VSS > 10, RPM / VSS, -1)", "smooth(diff(VSS), 5)",
          "diff(smooth(VSS, 3)[5])", "integral(RPM)[-3]", "shift(integral(VSS), 0.5)",
          "smooth(integral(VSS[2]), 7)", "integral(integral(VSS) - integral(RR)[-700])",
          "integral(VSS)[2599]", "integral(VSS)[1500] + smooth(VSS, 9)[-1200]", "VSS[3000]",
          "smooth(VSS, 2049)", "min(VSS, RR) + max(VSS[1], RR[-1]) * clamp(RPM, 1000, 2000)",
          "diff(diff(RPM))[-1024]", "round(VSS * 10) / 10 + floor(RR) - ceil(RR) + abs(VSS - 50)",
          "sqrt(VSS) + ln(RPM) + log10(RPM) + exp(RR) + sin(time) * cos(time) + time ^ 0.5",
          "VSS < 20 || RR >= 1 && !(RPM == 2000) && RR != 2", "1 / (VSS - 50)", "-RR^2 + 2^RR^0.5",
          "shift(integral(VSS), 300)", "42"})
        QTest::newRow(formula) << QString::fromLatin1(formula);
}

void TestFormula::blocksMatchReference()
{
    QFETCH(QString, formula);
    Log log;
    log.size = 2600;
    const auto fill = [&](const char *name, auto f) {
        Values &values = log.channels[std::size_t(cvtlog::channelIndex(name))];
        values.resize(log.size);
        for (std::size_t k = 0; k < log.size; ++k)
            values[k] = f(double(k));
    };
    fill("VSS", [](double k) { return 50 + 40 * std::sin(k / 97); });
    fill("RPM", [](double k) { return std::round(2000 + 1500 * std::cos(k / 53)); });
    fill("RR", [](double k) { return 0.55 + 1.9 * std::fabs(std::sin(k / 311)); });
    // Besides the boundaries of blocks of 1,024, sample 7 opens the second block when blocks hold
    // 7, and 2599 is the log's last sample.
    for (std::size_t k : {1023, 1024, 2047, 2048, 7, 2599})
        log.channels[std::size_t(cvtlog::channelIndex("VSS"))][k] = qnan;
    log.channels[std::size_t(cvtlog::channelIndex("RR"))][1024] = qnan;
    log.channels[std::size_t(cvtlog::channelIndex("RR"))][0] = qnan;
    log.channels[std::size_t(cvtlog::channelIndex("RPM"))][1500] = inf;
    // From here on the reference's integral(VSS) stays at minus infinity, so formulas built on it
    // also test how infinities carry across later blocks.
    log.channels[std::size_t(cvtlog::channelIndex("VSS"))][1800] = -inf;
    const Formula f = parsed(formula);
    const Values expected = reference(f, f.root(), log);
    const Program program = compileFormula(f);
    // The awkward sizes leave a short last block: 7 goes into 2,600 371 times with 3 samples over,
    // and 1000 twice with 600 over. With 1, any shift leaves its block.
    for (std::size_t block : {defaultBlockSize, std::size_t(1), std::size_t(7), std::size_t(1000), std::size_t(1024),
                              std::size_t(4096)}) {
        const Values values = evaluateFormula(program, log.inputs(), log.size, block);
        for (std::size_t k = 0; k < log.size; ++k) {
            // The message is built only on a mismatch, and QFAIL leaves the test at once, so the
            // first differing sample is the one reported.
            if (!same(values[k], expected[k]))
                QFAIL(qPrintable(QStringLiteral("block %1, sample %2: %3, expected %4")
                                     .arg(block)
                                     .arg(k)
                                     .arg(values[k], 0, 'g', 17)
                                     .arg(expected[k], 0, 'g', 17)));
        }
    }
}

void TestFormula::parseErrors_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("message");
    // Columns count from 1 and point at the offending token; when the text ends too soon they
    // point one past it, so the five characters of "RPM +" give column 6. A wrong number of
    // arguments is reported at the function's name, a bad window or shift at that argument.
    const QList<std::pair<const char *, const char *>> rows = {
        {"", "empty formula at column 1"},
        {"  ", "empty formula at column 3"},
        {"RPM +", "unexpected end of formula at column 6"},
        {"(RPM + 1", "expected ')' at column 9"},
        {"if(VSS > 1, RPM, 2", "expected ')' at column 19"},
        {"1+RPMM", "unknown channel 'RPMM' at column 3"},
        {"rpm", "unknown channel 'rpm' at column 1"},
        {"\"VSS\" + \"V SS\"", "unknown channel 'V SS' at column 9"},
        {"\"VSS", "no closing '\"' at column 1"},
        {"foo(1)", "unknown function 'foo' at column 1"},
        {"time(1)", "unknown function 'time' at column 1"},
        {"2 * smooth(VSS, 4)", "smooth needs an odd window at column 17"},
        {"smooth(VSS, 0)", "smooth needs an odd window at column 13"},
        {"smooth(VSS, -3)", "smooth needs an odd window at column 13"},
        {"smooth(VSS, 2.5)", "smooth needs an odd window at column 13"},
        {"smooth(VSS, RPM)", "smooth needs an odd window at column 13"},
        {"smooth(VSS, 100003)", "smooth needs an odd window at column 13"},
        {"smooth(VSS)", "expected ',' at column 11"},
        {"shift(VSS, x)", "shift needs a time in seconds, a number at column 12"},
        {"shift(VSS, 1e300)", "shift too large at column 12"},
        {"min(1)", "min takes 2 arguments at column 1"},
        {"abs(1, 2)", "abs takes 1 argument at column 1"},
        {"clamp()", "clamp takes 3 arguments at column 1"},
        {"VSS[1.5]", "expected a whole number of samples at column 5"},
        {"VSS[RPM]", "expected a whole number of samples at column 5"},
        {"VSS[-1", "expected ']' at column 7"},
        {"VSS[99999999999999999999]", "shift too large at column 5"},
        {"1e400", "number '1e400' out of a double's range at column 1"},
        {"1..2", "malformed number at column 1"},
        {"2x", "malformed number at column 1"},
        {"1 2", "unexpected '2' at column 3"},
        {"1 = 2", "unexpected '=' at column 3"},
        {"RPM * * 2", "unexpected '*' at column 7"},
        {"+1", "unexpected '+' at column 1"},
        {"1 +\t\xc3\xa9", "unexpected character at column 5"},
        {"(1))", "unexpected ')' at column 4"},
        {"!= 1", "unexpected '!' at column 1"},
    };
    // The formulas are read as UTF-8 for the row with a two-byte character. A tab counts as one
    // column: the character after "1 +" and a tab stands at column 5.
    for (const auto &[formula, message] : rows)
        QTest::newRow(formula) << QString::fromUtf8(formula) << QString::fromLatin1(message);
    // This test accepts only failures, so the trailing + makes one that can be reached only after
    // all 199 bracket pairs were parsed. The text is 199 + 1 + 199 + 1 = 400 characters long,
    // hence column 401.
    QTest::newRow("200 brackets deep") << QString(199, QLatin1Char('(')) + QStringLiteral("1") + QString(199, QLatin1Char(')')) + QStringLiteral("+")
                                       << QStringLiteral("unexpected end of formula at column 401");
    // One pair more than the row above: the depth is refused at column 201, right after the 200
    // opening brackets.
    QTest::newRow("201 brackets deep") << QString(200, QLatin1Char('(')) + QLatin1Char('1') + QString(200, QLatin1Char(')'))
                                       << QStringLiteral("formula nested too deeply at column 201");
    // Signs count towards the depth as brackets do, so the parser gives up at column 201 instead
    // of nesting a million levels.
    QTest::newRow("a million signs") << QString(1000000, QLatin1Char('-')) + QLatin1Char('1')
                                     << QStringLiteral("formula nested too deeply at column 201");
}

void TestFormula::parseErrors()
{
    QFETCH(QString, formula);
    QFETCH(QString, message);
    const ParseResult result = parseFormula(formula.toStdString(), logChannelLookup);
    QVERIFY(!result);
    QCOMPARE(QString::fromStdString(result.message()), message);
}

// Names come from the caller's lookup: quoted ones with any characters, and any bare name
// it adds, such as another computed channel.
void TestFormula::quotedAndAddedNames()
{
    const Values perThousand {10, 20};
    const Values slip {1, 2};
    // The order is tied to the lookup below: the number it returns for a name is the position of
    // that channel's samples here.
    const std::vector<std::span<const double>> inputs {perThousand, slip};
    const ChannelLookup lookup = [](std::string_view name) -> std::optional<int> {
        if (name == "km/h per 1000 RPM")
            return 0;
        if (name == "slip")
            return 1;
        return std::nullopt;
    };
    const ParseResult result = parseFormula("\"km/h per 1000 RPM\" * slip", lookup);
    QVERIFY2(result, result.message().c_str());
    QCOMPARE(evaluateFormula(compileFormula(*result.formula), inputs, 2), (Values {10, 40}));
    // The parser has no channel names of its own: VSS, known in the other tests through
    // logChannelLookup, is unknown with this lookup.
    QCOMPARE(QString::fromStdString(parseFormula("VSS", lookup).message()),
             QStringLiteral("unknown channel 'VSS' at column 1"));
}

void TestFormula::formulaSets_data()
{
    QTest::addColumn<QStringList>("formulas"); // name=text
    QTest::addColumn<QString>("problem");
    QTest::addColumn<Values>("first"); // the values of the first formula
    // Listed with the readers first, so the set has to be reordered before evaluation. With a =
    // VSS and b = 2a, c is 3 * VSS: 2.5 gives 7.5.
    QTest::newRow("read before their readers") << QStringList {"c=b + a", "b=a * 2", "a=VSS"} << QString()
                                                << Values {0, 7.5, 15, qnan, 30, 37.5};
    // d is 0, 0.125, 0.5, 0.5, 0.5, 1.625; its diff is NaN, 1.25, 3.75, 0, 0, 11.25, and the shift
    // moves that one sample earlier.
    QTest::newRow("windows over another formula") << QStringList {"e=diff(d)[1]", "d=integral(VSS)"} << QString()
                                                   << Values {1.25, 3.75, 0, 0, 11.25, qnan};
    QTest::newRow("itself") << QStringList {"a=VSS", "b=b + 1"} << "b -> b reads itself" << Values {};
    QTest::newRow("through another") << QStringList {"a=b + 1", "b=a * 2"} << "a -> b -> a reads itself" << Values {};
    // The chain starts at a, the first listed formula on the cycle, and leaves out x, which is
    // merely read. Reading an earlier sample, as b[-1] does, still counts as a cycle.
    QTest::newRow("through two, found later") << QStringList {"x=VSS", "a=c", "b=a + x", "c=b[-1]"}
                                               << "a -> c -> b -> a reads itself" << Values {};
    // The column counts within the formula's own text, "a +", not within name=text.
    QTest::newRow("a bad formula named") << QStringList {"a=VSS", "b=a +"} << "b: unexpected end of formula at column 4"
                                          << Values {};
}

void TestFormula::formulaSets()
{
    QFETCH(QStringList, formulas);
    QFETCH(QString, problem);
    QFETCH(Values, first);
    std::vector<NamedFormula> named;
    // Only the first = separates name from text; the second section takes everything after it, so
    // a formula may itself contain ==.
    for (const QString &formula : formulas)
        named.push_back({formula.section(QLatin1Char('='), 0, 0).toStdString(),
                         formula.section(QLatin1Char('='), 1).toStdString()});
    const FormulaSet set = parseFormulaSet(named, logChannelLookup, int(cvtlog::channels.size()));
    QCOMPARE(QString::fromStdString(set.problem), problem);
    // Rows that expect a problem end here: they have no values to compare.
    if (!set)
        return;
    const Log log = handWorkedLog();
    const std::vector<Values> values = evaluateFormulaSet(set, log.inputs(), log.size);
    // Results stand in the order the formulas were listed, whatever order they were worked out in,
    // so front() is the first listed. Giving both ends makes std::equal compare the lengths too,
    // and same lets NaN match NaN.
    QVERIFY2(std::equal(values.front().begin(), values.front().end(), first.begin(), first.end(), same),
             qPrintable(text(values.front())));
}

// The presets a tuner starts from, on the sample drive: its RPM follows RR x VSS x K
// while the clutch holds, so slip with K found from the log is about nothing at speed.
void TestFormula::presetsOnSampleDrive()
{
    const cvtlog::LogReadResult result =
        cvtlog::read_log_file(QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json"));
    QVERIFY2(result, qPrintable(result.error));
    const cvtlog::LogSeries &series = *result.series;
    Values ratios;
    for (std::size_t k = 0; k < series.size(); ++k) {
        // Leaves out standstill, where the ratio would divide by zero, and NaN speeds, for which
        // the comparison is false.
        if (series.data_VSS[k] >= 10)
            ratios.push_back(series.data_RPM[k] / (series.data_VSS[k] * series.data_RR[k]));
    }
    // Also guards the median below, which needs at least one element.
    QVERIFY(ratios.size() > 100);
    // Finds the median without sorting everything. Unlike a mean, it is hardly moved by the
    // samples in which the clutch still slips.
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
    const double k = ratios[ratios.size() / 2];
    // Slip is the share of engine speed that doesn't reach the wheels: if K * VSS * RR is 2000 at
    // 4000 RPM, it is 100 * (1 - 0.5) = 50. Seventeen digits let K pass through the formula's text
    // unchanged.
    const Formula slip = parsed(QStringLiteral("100 * (1 - %1 * VSS * RR / RPM)").arg(k, 0, 'g', 17));
    // These are views of the series' own samples, so result has to stay alive until the evaluation
    // is done.
    const std::vector<std::span<const double>> inputs = logChannelInputs(series);
    const Values values = evaluateFormula(compileFormula(slip), inputs, series.size());
    // RPM is logged to the unit with its noise, about 1 %; at 20 km/h and more the clutch
    // holds throughout, while at the take-up (10 km/h) it still slips.
    double sum = 0;
    std::size_t atSpeed = 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (series.data_VSS[i] >= 20) {
            ++atSpeed;
            sum += values[i];
            QVERIFY2(std::fabs(values[i]) < 3.5, qPrintable(QStringLiteral("sample %1: slip %2 %").arg(i).arg(values[i])));
        }
    }
    // Makes sure the loop really checked a good stretch, over 100 s at ten samples a second, and
    // that the mean below has a count to divide by.
    QVERIFY(atSpeed > 1000);
    QVERIFY2(std::fabs(sum / double(atSpeed)) < 0.25, qPrintable(QString::number(sum / double(atSpeed))));
    // Some sample is sure to be found, since more than 100 ratios were gathered under the same
    // condition; the index below relies on that.
    const auto takeUp = std::find_if(series.data_VSS.begin(), series.data_VSS.end(), [](double v) { return v >= 10; });
    QVERIFY(values[std::size_t(takeUp - series.data_VSS.begin())] > 10);

    // Distance, metres from km/h, worked by hand: 0, 10, 10 and 20 m/s.
    Log drive;
    // The steps are the means 5, 10 and 15 m/s over 0.1 s each, so 0.5, 1 and 1.5 m, which add up
    // to 0, 0.5, 1.5 and 3.
    drive.size = 4;
    drive.channels[std::size_t(cvtlog::channelIndex("VSS"))] = {0, 36, 36, 72};
    QCOMPARE(evaluateFormula(compileFormula(parsed(QStringLiteral("integral(VSS / 3.6)"))), drive.inputs(), drive.size),
             (Values {0, 0.5, 1.5, 3}));
}

// Runs the tests with a QCoreApplication, so no display or GUI platform is needed.
QTEST_GUILESS_MAIN(TestFormula)
#include "tst_formula.moc"
