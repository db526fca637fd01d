// cvt-log-export LOG.json: the log's derived series as CSV on standard output; with
// --from T1 --to T2 only the samples between two times, with --stats T1 T2 the
// measurement between them, with --channel NAME=FORMULA a computed channel's column or
// row besides, with --launches every pull-away found in the logs (with
// --summary their figures per log); --help or -h the usage.

#include "log/decimal_text.h"
#include "log/formula/formula_csv.h"
#include "log/formula/formula_set.h"
#include "log/launch_summary.h"
#include "log/launches.h"
#include "log/log_reader.h"
#include "log/measurement.h"
#include "log/number_text.h"
#include "log/series_csv.h"
#include "log/table/channel_table.h"
#include "log/table/table_axis_text.h"
#include "log/table/table_channels.h"
#include "log/table/table_csv.h"

#include <QCoreApplication>
#include <QThread>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Turns a command line into one of four CSV exports: the series of a log, a measurement between
// two times, a binned table, or the launches of one or more logs. main lets a request for help
// win, then parseArguments yields either Options or a Refused, which ends in the usage and status
// 2. With --launches, exportLaunches reads the logs one after another; otherwise main reads the
// single log and hands it to exportTable or writes the series or measurement itself. CSV leaves
// through writeOut and messages go to standard error; success is reported only after a flush,
// because a buffered write may fail only there.
const char usage[] =
    "usage: cvt-log-export LOG.json [--from T1 --to T2 | --stats T1 T2]\n"
    "                      [--channel NAME=FORMULA ...]\n"
    "       cvt-log-export LOG.json --table X[:FIRST:WIDTH:COUNT] [--by Y[:FIRST:WIDTH:COUNT]]\n"
    "                      [--value V [--stat mean|min|max|sd]] [--filter FORMULA]\n"
    "                      [--from T1 --to T2]\n"
    "       cvt-log-export LOG.json [LOG2.json ...] --launches [--summary]\n"
    "                      [--marks 30,60,90] [--distance-marks D1,D2] [--moving 1]\n"
    "                      [--settle 3] [--launch-throttle 10] [--full-throttle 80]\n"
    "  --from T1 --to T2   only the samples from time T1 to time T2 (seconds)\n"
    "  --stats T1 T2       minimum, maximum, mean and change of every trace between them\n"
    "  --channel NAME=FORMULA\n"
    "                      a computed channel: a column, or a row with --stats;\n"
    "                      repeatable. NAME: letters, digits and _. FORMULA:\n"
    "                      numbers (1e3, .5), VSS RPM RR TPS ALPHA VBAT ms2 revs2\n"
    "                      irr, \"any name\", other computed channels, time (s);\n"
    "                      + - * / ^ (^ right to left, above unary -);\n"
    "                      < <= > >= == != && || ! give 1 or 0, NaN is false;\n"
    "                      if(c,a,b) abs min max sqrt exp ln log10 sin cos floor\n"
    "                      ceil round clamp(x,lo,hi); X[-1], X[2] in samples and\n"
    "                      shift(X,-0.5) in seconds, NaN outside the log; diff(X)\n"
    "                      and integral(X) per second; smooth(X,5): odd window\n"
    "  --table X:FIRST:WIDTH:COUNT\n"
    "                      the samples binned by channel X (VSS RPM ... irr, time or\n"
    "                      an extra channel of the log): COUNT bins (1 to 256) of\n"
    "                      WIDTH from FIRST, each holding values from its lower edge\n"
    "                      to below its upper one, the last its upper edge too; X\n"
    "                      alone: round bins over the samples, about 20. One row per\n"
    "                      bin: its edges, the samples in it and their time (s)\n"
    "  --by Y:FIRST:WIDTH:COUNT\n"
    "                      binned by Y too: one row per cell, X's bins outer\n"
    "  --value V, --stat mean|min|max|sd\n"
    "                      per bin, a statistic (mean without --stat) of channel V\n"
    "                      over its numbers there; empty where it has none (sd: n - 1,\n"
    "                      empty below 2)\n"
    "  --filter FORMULA    only the samples where FORMULA (as for --channel) is true,\n"
    "                      neither 0 nor NaN; and with --table, --from T1 --to T2\n"
    "                      only the samples whose time lies from T1 to T2\n"
    "  --launches          every pull-away: engagement and shift RPM, times to the speed marks\n"
    "                      (with several logs, a first column names each row's log)\n"
    "  --summary           per log, its full-throttle pulls: count, median, sd, best\n"
    "                      of each figure; with several logs, the difference of each\n"
    "                      log to the first\n"
    "  --marks M1,M2,...   the speeds to time, km/h: positive, increasing, at most 20\n"
    "  --distance-marks D1,D2,...\n"
    "                      the distances to time, m: positive, increasing, at most 20\n"
    "  --moving V          the moving speed, 0 to 500 km/h\n"
    "  --settle S          a pull ends at its peak once it gains less than the\n"
    "                      moving speed within S s, 0 to 60 (0: at the throttle's lift)\n"
    "  --launch-throttle P, --full-throttle F\n"
    "                      throttles starting a launch and counted as full, 0 to 100 %\n"
    "  -h, --help          this help\n"
    "Each value is the next argument, a number such as 12.5 or 1e3 (no '+', no nan);\n"
    "a time may also be inf or -inf (the end or start of any log). Each option once\n"
    "but --channel.\n";

// Asked for, the usage goes to standard output so that it can be paged or piped; what
// follows it answers what the usage line leaves open.
const char helpTail[] = "Writes the log's series as CSV to standard output.\n"
                        "Exit status: 0 written, 1 the log cannot be read or the CSV not written,\n"
                        "2 wrong arguments. More in cvt-log-export(1).\n";

// Help wins wherever it stands, as with most tools: asking is never an error.
bool asksForHelp(const QStringList &arguments)
{
    // The search starts at 1 because element 0 is the program's own path. It looks at values as
    // well as options, so "--filter -h" prints the help instead of reading -h as a formula.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--help") || arguments.at(i) == QLatin1String("-h"))
            return true;
    }
    return false;
}

// A time as given on the command line and as read.
struct Time
{
    // The text is kept beside the number so that messages repeat what was typed, "1e3" and not
    // 1000.
    QString text;
    double value = 0.0;
};

// A table's axis as given: a channel's name and its bins, or none for automatic bins.
struct TableAxis
{
    QString name;
    // Empty when the channel's name was given alone; exportTable then derives the bins from the
    // samples, which it can do only once the log is read.
    std::optional<cvtlog::table::BinAxis> bins;
};

// --table and the options that go with it, as given.
struct TableOptions
{
    // Stays empty until --table itself is read. Another table option may create the TableOptions
    // first, so checkTableOptions looks here to tell whether --table was given at all.
    std::optional<TableAxis> x;
    std::optional<TableAxis> y;
    // Empty means no --value, which is unambiguous because readTableOption refuses an empty name.
    QString value;
    // Left unset without --stat, so that checkTableOptions can refuse a --stat that has no
    // --value; exportTable puts the mean in its place.
    std::optional<cvtlog::table::Statistic> statistic;
    // The formula as text, not as parsed: the first parse accepts any name, and exportTable parses
    // it again with the log's own channels.
    std::optional<QString> filter;
    QStringList given; // in the order given, for the messages
};

// Everything the command line asks for. parseArguments fills it step by step and returns it only
// when all checks on combinations have passed, so the exports may rely on them: from and to are
// both set or both empty, and more than one path comes only with launches.
struct Options
{
    QStringList paths;
    // Set by --from and --to, or both at once by --stats; the stats flag tells the two cases
    // apart. Code that asks whether a range was given needs to test only one of them.
    std::optional<Time> from;
    std::optional<Time> to;
    bool stats = false;
    bool launches = false;
    bool summary = false;
    // Collected in the order given, so that the refusal without --launches can name the first of
    // them.
    QStringList launchOptions; // the options given that --launches alone takes
    cvtlog::LaunchParameters parameters;
    // The marks as typed, for naming the columns and figures. They must stay in step with
    // parameters.marks, so --marks replaces both from the same reading; distanceTexts and
    // parameters.distanceMarks are paired the same way.
    std::vector<std::string> markTexts {"30", "60", "90"};
    std::vector<std::string> distanceTexts;
    std::vector<cvtlog::formula::NamedFormula> channels; // --channel, in their order
    // Parallel to channels: the index of a formula that fails picks the argument to quote from
    // this list.
    QStringList channelTexts;                            // each as given
    cvtlog::formula::FormulaSet formulas;
    std::optional<TableOptions> table; // --table and the options that go with it
};

// Why the arguments were refused: which option, which value, what is wrong.
struct Refused
{
    QString reason;
};

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString problemText(cvtlog::DecimalProblem problem)
{
    return QString::fromStdString(cvtlog::decimalProblemText(problem));
}

// A time in seconds, read as every number the tool takes; inf and -inf, the end and
// the start of any log, besides.
std::variant<Time, Refused> readTime(const QString &option, const QString &text)
{
    // Tested before the general number reader, so that the two infinities work for times alone;
    // launch parameters go to that reader directly. "-inf" becomes -HUGE_VAL and "inf" becomes
    // HUGE_VAL, and later code turns them into samples.
    if (text == QLatin1String("inf") || text == QLatin1String("-inf"))
        return Time {text, text.startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL};
    const cvtlog::DecimalValue value = cvtlog::readDecimalText(text.toStdString());
    // A number too large to hold gets an additional hint, since whoever types one as a time
    // probably means the end of the log, which inf expresses.
    if (!value)
        return Refused {option + QLatin1Char(' ') + quoted(text) + QStringLiteral(": ") + problemText(value.problem)
                        + (value.problem == cvtlog::DecimalProblem::tooLarge
                               ? QStringLiteral("; inf and -inf stand for the end and the start of any log")
                               : QString())};
    return Time {text, value.value};
}

// A launch parameter within its range, as the launches panel holds it.
std::variant<double, Refused> readParameter(const QString &option, const QString &text, double maximum,
                                            const char *range)
{
    const cvtlog::DecimalValue value = cvtlog::readDecimalText(text.toStdString());
    const QString head = option + QLatin1Char(' ') + quoted(text) + QStringLiteral(": ");
    if (!value)
        return Refused {head + problemText(value.problem)};
    // Both limits belong to the range: with a maximum of 60, 0 and 60 pass and 60.5 is refused.
    // Written as a negated "inside" test, it would also refuse a NaN, which a pair of "outside"
    // comparisons would let through.
    if (!(value.value >= 0.0 && value.value <= maximum))
        return Refused {head + QString::fromLatin1(range)};
    return value.value;
}

// Used in three places of parseArguments: to recognise the throttle and speed options, to refuse
// any of these without --launches, and to explain a value attached with '='. An option added here
// also needs a branch of its own there, or it falls into the one that takes a throttle.
const QStringList launchParameterOptions {QStringLiteral("--marks"),          QStringLiteral("--moving"),
                                          QStringLiteral("--launch-throttle"), QStringLiteral("--full-throttle"),
                                          QStringLiteral("--settle"),         QStringLiteral("--distance-marks")};
// Serves only the hint about values attached with '='; the options themselves are compared by name
// in parseArguments.
const QStringList timeOptions {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--stats")};

// A computed channel NAME=FORMULA, its name checked; its formula is read with the others.
std::variant<cvtlog::formula::NamedFormula, Refused> readChannel(const QString &text, const Options &options)
{
    const QString head = QStringLiteral("--channel ") + quoted(text) + QStringLiteral(": ");
    // The first '=' ends the name and later ones belong to the formula: "hit=RPM==3000" gives the
    // name hit and the formula RPM==3000.
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return Refused {head + QStringLiteral("no '=' (the form is NAME=FORMULA)")};
    const QString name = text.left(equals);
    static const QRegularExpression nameForm(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!nameForm.match(name).hasMatch())
        return Refused {head + QStringLiteral("a name is letters, digits and '_'")};
    // A computed channel must not take the name of a log channel or of time, or a formula reading
    // that name could mean either.
    if (cvtlog::formula::logChannelLookup(name.toStdString()) || name == QLatin1String("time"))
        return Refused {head + QStringLiteral("%1 is a channel of the log").arg(name)};
    // options.channels holds the channels read so far, so the later of two equal names is the one
    // refused. The comparison is exact: a and A are two channels.
    for (const cvtlog::formula::NamedFormula &channel : options.channels) {
        if (channel.name == name.toStdString())
            return Refused {head + QStringLiteral("%1 is given twice").arg(name)};
    }
    return cvtlog::formula::NamedFormula {name.toStdString(), text.mid(equals + 1).toStdString()};
}

// ---- Tables: reading --table, --by, --value, --stat, --filter ----

const QStringList tableOptionNames {QStringLiteral("--table"), QStringLiteral("--by"), QStringLiteral("--value"),
                                    QStringLiteral("--stat"), QStringLiteral("--filter")};

// Every name a formula may read, for checking a filter's form before the log is read;
// the names themselves are checked against the log.
std::optional<int> anyChannel(std::string_view)
{
    // The index is a dummy and nothing is evaluated with it. A filter parsed with this lookup is
    // checked for its form and then thrown away.
    return 0;
}

// X or X:FIRST:WIDTH:COUNT.
std::variant<TableAxis, Refused> readTableAxis(const QString &option, const QString &text)
{
    const cvtlog::table::AxisText axis = cvtlog::table::readAxisText(text.toStdString());
    if (!axis)
        return Refused {option + QLatin1Char(' ') + quoted(text) + QStringLiteral(": ")
                        + QString::fromStdString(axis.problem)};
    return TableAxis {QString::fromStdString(axis.channel), axis.bins};
}

// One of the table's options and its value, into options.table.
std::optional<Refused> readTableOption(const QString &option, const QString &text, Options &options)
{
    // Whichever table option comes first creates the TableOptions, so --by may stand before
    // --table. Whether they fit together is left to checkTableOptions, once all arguments are
    // read.
    if (!options.table)
        options.table.emplace();
    TableOptions &table = *options.table;
    table.given.append(option);
    if (option == QLatin1String("--table") || option == QLatin1String("--by")) {
        auto axis = readTableAxis(option, text);
        if (auto *refused = std::get_if<Refused>(&axis))
            return *refused;
        (option == QLatin1String("--table") ? table.x : table.y) = std::get<TableAxis>(std::move(axis));
    } else if (option == QLatin1String("--value")) {
        if (text.isEmpty())
            return Refused {QStringLiteral("--value \"\": no channel given")};
        table.value = text;
    } else if (option == QLatin1String("--stat")) {
        table.statistic = cvtlog::table::statisticNamed(text.toStdString());
        if (!table.statistic)
            return Refused {QStringLiteral("--stat ") + quoted(text) + QStringLiteral(": one of mean, min, max, sd")};
    } else {
        // What remains is --filter. Parsing it here reports a malformed formula before a possibly
        // long log is read; an unknown channel name passes for now and is refused in exportTable.
        const cvtlog::formula::ParseResult parsed = cvtlog::formula::parseFormula(text.toStdString(), anyChannel);
        if (!parsed)
            return Refused {QStringLiteral("--filter ") + quoted(text) + QStringLiteral(": ")
                            + QString::fromStdString(parsed.message())};
        // Stored only after the parse succeeded, so a filter that is set is known to be well
        // formed.
        table.filter = text;
    }
    return std::nullopt;
}

// What the table's options leave wrong once all are read.
std::optional<Refused> checkTableOptions(const Options &options)
{
    // Runs after parseArguments has made sure that --from and --to come together. The checks stand
    // in order: the first that fails gives the message, even where several would.
    if (!options.table)
        return std::nullopt;
    const TableOptions &table = *options.table;
    // given cannot be empty here, because readTableOption appends to it as soon as it has created
    // the TableOptions. For "--by RPM --stat max" the message names --by.
    if (!table.x)
        return Refused {table.given.front() + QStringLiteral(" is given only with --table")};
    if (table.statistic && table.value.isEmpty())
        return Refused {QStringLiteral("--stat without --value (the channel the statistic is of)")};
    // --stats also fills from and to, so without this check its two times would pass for the
    // table's --from and --to.
    if (options.stats)
        return Refused {QStringLiteral("--stats and --table cannot be combined")};
    if (options.launches)
        return Refused {QStringLiteral("--table and --launches cannot be combined")};
    if (!options.channels.empty())
        return Refused {QStringLiteral("--channel and --table cannot be combined")};
    // Equal times are refused too: --from 5 --to 5 fails, as does --from inf --to inf, while
    // --from -inf --to inf passes.
    if (options.from && options.to && !(options.from->value < options.to->value))
        return Refused {QStringLiteral("--from %1 --to %2: the range must run forward (T1 below T2)")
                            .arg(options.from->text, options.to->text)};
    return std::nullopt;
}

// ---- end of reading the table's options ----

// The options, or why they are refused.
std::variant<Options, Refused> parseArguments(const QStringList &arguments)
{
    Options options;
    QStringList paths;
    QStringList given; // every option seen, to refuse one given twice
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // A reference to the list's element, not to position i: it still names the option after
        // value() has moved i on to the option's value, which the messages and the bookkeeping at
        // the end of the loop need.
        const QString &argument = arguments.at(i);
        const bool isOption = argument.startsWith(QLatin1String("--"));
        // Checked before the value is read, so a repeated option is refused whatever follows it.
        // Values never get into given, as value() steps over them.
        if (isOption && given.contains(argument) && argument != QLatin1String("--channel"))
            return Refused {argument + QStringLiteral(" given twice")};
        // The next argument, the option's value.
        const auto value = [&](QString *out) {
            // Takes the next argument whatever it looks like, so "--from -5" reads a negative time
            // and not an option. Moving i here keeps the loop from taking the value for a log's
            // name. At the end of the arguments it returns false and leaves i and out as they
            // were.
            if (i + 1 >= arguments.size())
                return false;
            *out = arguments.at(++i);
            return true;
        };
        const QString missing = argument + QStringLiteral(": no value given (the value is the next argument)");
        QString text;
        if (argument == QLatin1String("--from") || argument == QLatin1String("--to")) {
            // This refuses --from or --to after --stats; the branch for --stats refuses the
            // opposite order. Both are needed because the three options share the same two slots.
            if (options.stats)
                return Refused {argument + QStringLiteral(" and --stats cannot be combined")};
            if (!value(&text))
                return Refused {argument + QStringLiteral(": no time given (the time is the next argument)")};
            auto time = readTime(argument, text);
            if (auto *refused = std::get_if<Refused>(&time))
                return *refused;
            (argument == QLatin1String("--from") ? options.from : options.to) = std::get<Time>(time);
        } else if (argument == QLatin1String("--stats")) {
            if (options.from || options.to)
                return Refused {QStringLiteral("--stats and --from/--to cannot be combined")};
            // Fills from with T1 and then to with T2, each through its own call of value(), so a
            // single time after --stats is refused instead of being used for both.
            for (std::optional<Time> *slot : {&options.from, &options.to}) {
                if (!value(&text))
                    return Refused {QStringLiteral("--stats: two times needed (--stats T1 T2)")};
                auto time = readTime(argument, text);
                if (auto *refused = std::get_if<Refused>(&time))
                    return *refused;
                *slot = std::get<Time>(time);
            }
            options.stats = true;
        } else if (argument == QLatin1String("--channel")) {
            if (!value(&text))
                return Refused {missing};
            auto channel = readChannel(text, options);
            if (auto *refused = std::get_if<Refused>(&channel))
                return *refused;
            // Appended together with its text, which keeps channels and channelTexts at equal
            // indices. The formula itself is parsed after the loop.
            options.channels.push_back(std::get<cvtlog::formula::NamedFormula>(std::move(channel)));
            options.channelTexts.append(text);
        } else if (argument == QLatin1String("--launches")) {
            options.launches = true;
        } else if (argument == QLatin1String("--summary")) {
            options.summary = true;
        } else if (argument == QLatin1String("--marks") || argument == QLatin1String("--distance-marks")) {
            if (!value(&text))
                return Refused {missing};
            const bool speeds = argument == QLatin1String("--marks");
            // Both lists of marks go through readSpeedMarks; a blank distance list is caught
            // before it, so that the message speaks of distance marks.
            if (!speeds && text.trimmed().isEmpty())
                return Refused {argument + QLatin1Char(' ') + quoted(text) + QStringLiteral(": no distance marks given")};
            cvtlog::SpeedMarks marks = cvtlog::readSpeedMarks(text.toStdString());
            if (!marks)
                return Refused {argument + QLatin1Char(' ') + quoted(text) + QStringLiteral(": ")
                                + QString::fromStdString(marks.problem)};
            (speeds ? options.parameters.marks : options.parameters.distanceMarks) = std::move(marks.marks);
            (speeds ? options.markTexts : options.distanceTexts) = std::move(marks.texts);
        } else if (argument == QLatin1String("--settle")) {
            // --settle has a branch of its own ahead of the general one because its limit is 60 s,
            // not the 100 % of a throttle.
            if (!value(&text))
                return Refused {missing};
            auto number = readParameter(argument, text, 60.0, "the settling time lies from 0 to 60 s");
            if (auto *refused = std::get_if<Refused>(&number))
                return *refused;
            options.parameters.settle = std::get<double>(number);
        } else if (launchParameterOptions.contains(argument)) {
            if (!value(&text))
                return Refused {missing};
            // The marks and --settle were taken by earlier branches, so what arrives here is
            // --moving or one of the two throttles. moving selects the limit, the message and,
            // below, the parameter to set.
            const bool moving = argument == QLatin1String("--moving");
            auto number = readParameter(argument, text, moving ? 500.0 : 100.0,
                                        moving ? "the moving speed lies from 0 to 500 km/h"
                                               : "a throttle lies from 0 to 100 %");
            if (auto *refused = std::get_if<Refused>(&number))
                return *refused;
            double &slot = moving ? options.parameters.moving
                           : argument == QLatin1String("--launch-throttle") ? options.parameters.launchThrottle
                                                                             : options.parameters.fullThrottle;
            slot = std::get<double>(number);
        } else if (tableOptionNames.contains(argument)) {
            if (!value(&text))
                return Refused {missing};
            if (const std::optional<Refused> refused = readTableOption(argument, text, options))
                return *refused;
        } else if (isOption) {
            // Explains "--moving=2" instead of calling it unknown. The name is what stands before
            // the first '=' and the value is all that follows, so "--channel=a=RPM/2" is answered
            // with "--channel a=RPM/2".
            const QString name = argument.section(QLatin1Char('='), 0, 0);
            if (argument.contains(QLatin1Char('='))
                && (launchParameterOptions.contains(name) || timeOptions.contains(name)
                    || name == QLatin1String("--channel") || tableOptionNames.contains(name)))
                return Refused {argument + QStringLiteral(": the value is given as the next argument (")
                                + name + QLatin1Char(' ') + argument.section(QLatin1Char('='), 1)
                                + QStringLiteral(")")};
            return Refused {QStringLiteral("unknown option ") + argument};
        } else if (argument.isEmpty()) {
            // Typically a quoted shell variable that was never set; refusing it here gives a
            // clearer message than trying to open a file without a name.
            return Refused {QStringLiteral("an empty argument where a log's name was expected")};
        } else {
            paths.append(argument);
        }
        if (isOption)
            given.append(argument);
        // An option's value has been consumed by now, so only the option's own name is recorded.
        if (launchParameterOptions.contains(argument) || argument == QLatin1String("--summary"))
            options.launchOptions.append(argument);
    }
    if (paths.isEmpty())
        return Refused {QStringLiteral("no log given")};
    if (paths.size() > 1 && !options.launches)
        return Refused {QStringLiteral("%1 logs given (%2); the tool reads one but with --launches")
                            .arg(paths.size())
                            .arg(paths.join(QStringLiteral(", ")))};
    options.paths = paths;
    // --stats has set both times or has already been refused, so this concerns --from and --to
    // alone. The checks below rely on it when they test only from.
    if (bool(options.from) != bool(options.to))
        return Refused {options.from ? QStringLiteral("--from without --to") : QStringLiteral("--to without --from")};
    if (options.launches && options.from)
        return Refused {(options.stats ? QStringLiteral("--stats") : QStringLiteral("--from/--to"))
                        + QStringLiteral(" and --launches cannot be combined")};
    if (!options.launches && !options.launchOptions.isEmpty())
        return Refused {options.launchOptions.front() + QStringLiteral(" is given only with --launches")};
    if (const std::optional<Refused> refused = checkTableOptions(options))
        return *refused;
    if (options.launches && !options.channels.empty())
        return Refused {QStringLiteral("--channel and --launches cannot be combined")};
    // Done after the loop because a formula may read other computed channels, including ones given
    // after it. With "--channel a=b*2 --channel b=RPM", a can be understood only once b is known.
    options.formulas = cvtlog::formula::parseFormulaSet(options.channels, cvtlog::formula::logChannelLookup,
                                                        int(cvtlog::channels.size()));
    if (!options.formulas)
        return Refused {QStringLiteral("--channel ") + quoted(options.channelTexts.at(qsizetype(options.formulas.culprit)))
                        + QStringLiteral(": ") + QString::fromStdString(options.formulas.reason)};
    return options;
}

// The sample a time reads, moved into the log (and said so) where it lies outside.
void reportClamped(const Time &time, std::size_t size)
{
    // Asks for a span that starts and ends at the same time, which gives the one sample this time
    // reads and whether it had to be moved. Nothing is printed for a time inside the log. The
    // export goes on either way; this is a notice, not a refusal.
    const std::optional<cvtlog::SampleSpan> end = cvtlog::sampleSpan(time.value, time.value, size);
    if (!end || !end->clamped())
        return;
    std::fprintf(stderr, "cvt-log-export: time %s lies outside the log (0 to %s s); the sample at %s s is used\n",
                 qPrintable(time.text),
                 qPrintable(number_text(cvtlog::SampleSpan {size - 1, size - 1}.tA(), 2)),
                 qPrintable(number_text(end->tA(), 2)));
}

// Writes all of text to standard output; false with errno set where that fails.
bool writeOut(std::string_view text)
{
    // With an element size of 1, fwrite returns the bytes it took, so a short write shows as a
    // difference; an empty text counts as written. Success means only that the stream accepted the
    // bytes, which is why callers flush at the end. The CSV writers also take this function as
    // their sink.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// Says why the CSV could not be written, with the error of the write that failed.
int cannotWrite()
{
    // Copied first, because the calls that follow may change errno. For the same reason callers
    // must come here straight after the failure, with no other library call between.
    const int error = errno;
    std::fprintf(stderr, "cvt-log-export: cannot write the CSV to standard output: %s\n", std::strerror(error));
    return 1;
}

// The launches of every log, one list, or their summary per log. A log that cannot be
// read ends the export there, with what was written before it.
int exportLaunches(const Options &options)
{
    const bool several = options.paths.size() > 1;
    std::vector<std::string> names;
    std::vector<std::vector<cvtlog::FigureSummary>> summaries;
    for (qsizetype i = 0; i < options.paths.size(); ++i) {
        const QString &path = options.paths.at(i);
        // The result lives for one turn of the loop, so this function holds one log at a time,
        // however many are named.
        const cvtlog::LogReadResult result = cvtlog::read_log_file(path);
        if (!result) {
            // Rows of earlier logs may still be buffered. Flushing them first puts them ahead of
            // the message where both streams go to the same place. With --summary nothing has been
            // written yet, so a log that fails leaves no output at all.
            std::fflush(stdout);
            std::fprintf(stderr, "%s could not be opened:\n%s\n", cvtlog::native_path(path).constData(),
                         qPrintable(result.error));
            return 1;
        }
        const cvtlog::LogSeries &series = *result.series;
        // The log named as given on the command line, byte for byte.
        const std::string name = cvtlog::native_path(path).toStdString();
        // Each row is written as its launch is found, so the table takes no memory of its
        // own; a launch that runs for hours still needs room for its shifting samples.
        try {
            // A summary compares logs with each other, so its figures are gathered here and
            // written after the loop; the list of launches is written log by log.
            if (options.summary) {
                cvtlog::LaunchSummary summary(series, options.parameters);
                cvtlog::forEachLaunch(series, options.parameters, [&summary](const cvtlog::Launch &launch) {
                    summary.add(launch);
                    // Returning true asks for the next launch.
                    return true;
                });
                // Figures and name are added together, so that summaries[i] belongs to names[i]
                // when the table is made.
                summaries.push_back(summary.figures());
                names.push_back(name);
            } else {
                // With several logs each row starts with its log's name, quoted as a CSV field
                // where needed. The header is written for the first log alone, so that the output
                // stays one table.
                const std::string lead = several ? cvtlog::csvField(name) : std::string();
                if (!cvtlog::writeLaunchesTable(series, options.parameters, options.markTexts, writeOut, ',',
                                                options.distanceTexts, several ? "log" : "", lead, i == 0))
                    return cannotWrite();
            }
        } catch (const std::bad_alloc &) {
            std::fflush(stdout);
            std::fprintf(stderr, "cvt-log-export: out of memory: finding the launches of this log of %zu samples needs "
                                 "more than is left to this program\n",
                         series.size());
            return 1;
        }
    }
    if (options.summary
        && !writeOut(cvtlog::launchSummaryTable(names, summaries,
                                                cvtlog::summaryFigureNames(options.markTexts, options.distanceTexts))))
        return cannotWrite();
    return std::fflush(stdout) == 0 ? 0 : cannotWrite();
}

// ---- Tables: the export ----

// A channel of the log by the name given, or why not.
std::variant<std::size_t, Refused> tableChannel(const cvtlog::table::TableChannels &channels, const QString &option,
                                                const QString &name)
{
    if (const std::optional<std::size_t> i = channels.find(name.toStdString()))
        return *i;
    return Refused {option + QLatin1Char(' ') + quoted(name) + QStringLiteral(": no channel of that name in the log")};
}

// The table of the log. A name the log lacks is refused as an argument is, with status 2.
int exportTable(const Options &options, const cvtlog::LogSeries &series)
{
    const TableOptions &table = *options.table;
    // The filter and the axes take their channels from this one list, and a name's index in it
    // finds the values in channels.values.
    const cvtlog::table::TableChannels channels = cvtlog::table::tableChannels(series);
    const auto refuse = [](const Refused &refused) {
        std::fprintf(stderr, "cvt-log-export: %s\n", qPrintable(refused.reason));
        std::fputs(usage, stderr);
        return 2;
    };
    cvtlog::table::TableRequest request;
    const std::string xName = table.x->name.toStdString();
    const std::string yName = table.y ? table.y->name.toStdString() : std::string();
    const std::string valueName = table.value.toStdString();
    auto x = tableChannel(channels, QStringLiteral("--table"), table.x->name);
    if (auto *refused = std::get_if<Refused>(&x))
        return refuse(*refused);
    request.x = channels.values[std::get<std::size_t>(x)];
    if (table.y) {
        auto y = tableChannel(channels, QStringLiteral("--by"), table.y->name);
        if (auto *refused = std::get_if<Refused>(&y))
            return refuse(*refused);
        request.y = channels.values[std::get<std::size_t>(y)];
    }
    if (!table.value.isEmpty()) {
        auto value = tableChannel(channels, QStringLiteral("--value"), table.value);
        if (auto *refused = std::get_if<Refused>(&value))
            return refuse(*refused);
        request.value = channels.values[std::get<std::size_t>(value)];
    }
    // Declared outside the block because the request keeps a pointer to it, which must stay valid
    // until computeTable has returned.
    cvtlog::formula::Program filter;
    if (table.filter) {
        // The second parse, now with the log's real channels: a name the log lacks fails here, and
        // the indices in the compiled program match the order of channels.values, given as the
        // filter's inputs.
        const cvtlog::formula::ParseResult parsed = cvtlog::formula::parseFormula(table.filter->toStdString(),
                                                                                  channels.lookup());
        if (!parsed)
            return refuse(Refused {QStringLiteral("--filter ") + quoted(*table.filter) + QStringLiteral(": ")
                                   + QString::fromStdString(parsed.message())});
        filter = cvtlog::formula::compileFormula(*parsed.formula);
        request.filter = &filter;
        request.filterInputs = channels.values;
    }
    // The end is exclusive: the whole log is up to size, not size - 1. This differs from the
    // SampleSpan in main, whose last sample belongs to it.
    request.to = series.size();
    if (options.from) {
        const cvtlog::table::SampleRange range = cvtlog::table::samplesInTime(options.from->value, options.to->value,
                                                                              series.size());
        request.from = range.first;
        request.to = range.end;
    }
    // Keeps at least one thread even where Qt cannot tell how many the machine has.
    const int threads = std::max(QThread::idealThreadCount(), 1);
    if (!table.x->bins || (table.y && !table.y->bins)) {
        const cvtlog::table::UsedRanges used = cvtlog::table::usedRanges(request, bool(table.x->bins),
                                                                         table.y && table.y->bins, threads);
        // With no sample to cover, one bin from 0 to 1.
        const auto automatic = [](const std::optional<cvtlog::table::ValueRange> &range) {
            return range ? cvtlog::table::automaticAxis(range->lowest, range->highest) : cvtlog::table::BinAxis {};
        };
        request.xBins = table.x->bins ? *table.x->bins : automatic(used.x);
        if (table.y)
            request.yBins = table.y->bins ? *table.y->bins : automatic(used.y);
    } else {
        request.xBins = *table.x->bins;
        if (table.y)
            request.yBins = *table.y->bins;
    }
    const cvtlog::table::Table result = cvtlog::table::computeTable(request, threads);
    const cvtlog::table::TableColumns columns {xName, yName, valueName,
                                                table.statistic.value_or(cvtlog::table::Statistic::mean)};
    // The flush is part of the test: a full disk or a closed pipe may show only when the buffer is
    // emptied.
    const bool written = writeOut(cvtlog::table::tableCsv(result, columns)) && std::fflush(stdout) == 0;
    return written ? 0 : cannotWrite();
}

// ---- end of the table's export ----

} // namespace

int main(int argc, char *argv[])
{
#ifdef _WIN32
    // The same bytes as on any other system: no carriage return before each line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Must exist before applicationFilePath is asked for below.
    QCoreApplication app(argc, argv);
    // The arguments as the system gave them: a file name that is not UTF-8 keeps its bytes.
    const QStringList arguments = QStringList {QCoreApplication::applicationFilePath()}
                                  + cvtlog::command_line_paths(argc, argv);
    // Comes before parsing, so that help is given even where the other arguments would be refused.
    // A failed write ends with status 1 and no message.
    if (asksForHelp(arguments)) {
        const bool written = writeOut(usage) && writeOut(helpTail) && std::fflush(stdout) == 0;
        return written ? 0 : 1;
    }
    const std::variant<Options, Refused> parsed = parseArguments(arguments);
    if (const auto *refused = std::get_if<Refused>(&parsed)) {
        std::fprintf(stderr, "cvt-log-export: %s\n", qPrintable(refused->reason));
        std::fputs(usage, stderr);
        return 2;
    }
    // Points into parsed, which therefore has to stay alive and unchanged until main returns.
    const Options *const options = &std::get<Options>(parsed);
    // Leaves before the log is read, because exportLaunches reads its logs itself.
    if (options->launches)
        return exportLaunches(*options);

    const QString &path = options->paths.front();
    const cvtlog::LogReadResult result = cvtlog::read_log_file(path);
    if (!result) {
        std::fprintf(stderr, "%s could not be opened:\n%s\n", cvtlog::native_path(path).constData(),
                     qPrintable(result.error));
        return 1;
    }

    const cvtlog::LogSeries &series = *result.series;
    if (options->table)
        return exportTable(*options, series);
    // Both ends are included, so without times this covers the first sample to the last.
    cvtlog::SampleSpan span {0, series.size() - 1};
    if (options->from) {
        // from being set implies to, as parseArguments refuses one without the other; --stats
        // arrives here with the same pair. Each time is reported on its own, so two notices may
        // appear.
        reportClamped(*options->from, series.size());
        reportClamped(*options->to, series.size());
        span = *cvtlog::sampleSpan(options->from->value, options->to->value, series.size());
    }

    // Evaluated over the whole log, not just the span: with --from 10, X[-1] in the first row
    // still reads the sample before it, and smooth, shift and integral give the same values as in
    // a full export.
    const std::vector<std::vector<double>> computed = cvtlog::formula::evaluateFormulaSet(
        options->formulas, cvtlog::formula::logChannelInputs(series), series.size());
    std::vector<cvtlog::CsvColumn> columns;
    // The results come in the order of the formulas, so computed[j] goes under the name of
    // channels[j].
    for (std::size_t j = 0; j < computed.size(); ++j)
        columns.push_back({options->channels[j].name, computed[j]});

    bool written;
    if (options->stats) {
        const cvtlog::MeasurementIndex index(result.series);
        written = writeOut(cvtlog::measurementCsv(index.measure(span)) + cvtlog::formula::computedStatsRows(columns, span));
    } else {
        written = cvtlog::writeSeriesCsv(series, span.a, span.b, writeOut, columns);
    }
    // After a failed write the flush is skipped, so errno still holds that write's error when
    // cannotWrite reads it.
    written = written && std::fflush(stdout) == 0;
    return written ? 0 : cannotWrite();
}
