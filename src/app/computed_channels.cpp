/*
 * Judges a list of computed channels, evaluates it over a log into Derived columns, and turns it
 * into JSON and back. Formulas know channels by number: the log's own come first, then, from
 * baseCount on, the computed ones in the order given to parse. check returns one fault, and sound
 * removes culprits until there is none, which is also how fromJson ends. apply and applyInPlace
 * both clear the Derived columns before evaluateInto appends new ones; apply can reuse old values,
 * from the log it copies.
 */
#include "app/computed_channels.h"

#include "log/channels.h"
#include "log/formula/formula_eval.h"
#include "log/formula/formula_set.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <map>
#include <string>

namespace computed {

namespace {

namespace fm = cvtlog::formula;

// readFile refuses a file without this exact text, so changing it shuts out the files written
// before.
const QString formatName = QStringLiteral("cvt-log-viewer channels");

std::string text(const QString &s)
{
    return s.toStdString();
}

bool takenByTheNine(const QString &name)
{
    return name == QLatin1String("time") || fm::logChannelLookup(text(name)).has_value();
}

// Gives the first rule broken, or an empty text. Among equal names the later one is at fault: in
// a, b, a it is index 2, and the first a stands.
QString definitionFault(const Definitions &definitions, std::size_t j)
{
    const QString &name = definitions[j].name;
    if (name.trimmed().isEmpty())
        return QStringLiteral("a channel needs a name");
    if (name.trimmed() != name)
        return QStringLiteral("a name does not begin or end with a space");
    if (name.contains(QLatin1Char('"')))
        return QStringLiteral("a name holds no '\"'");
    if (takenByTheNine(name))
        return QStringLiteral("%1 is a channel of every log").arg(name);
    for (std::size_t i = 0; i < j; ++i) {
        if (definitions[i].name == name)
            return QStringLiteral("there is a computed channel of that name already");
    }
    if (definitions[j].decimals < 0 || definitions[j].decimals > maxDecimals)
        return QStringLiteral("decimals from 0 to %1").arg(maxDecimals);
    return {};
}

// The formulas as a set over a base of channels named by lookup (indices below
// baseCount).
fm::FormulaSet parse(const Definitions &definitions, const std::vector<std::size_t> &active,
                     const fm::ChannelLookup &lookup, int baseCount)
{
    // The set knows the formulas by their position in active, not in definitions: with active {0,
    // 2}, position 1 is definitions[2]. Its culprit, order and programs have to be mapped back
    // this way.
    std::vector<fm::NamedFormula> named;
    for (std::size_t j : active)
        named.push_back({text(definitions[j].name), text(definitions[j].formula)});
    return fm::parseFormulaSet(named, lookup, baseCount);
}

Fault fault(const fm::FormulaSet &set, std::size_t culprit)
{
    // The 11 below is the length of " at column ", so "expected ')' at column 14" leaves "14" to
    // be read.
    Fault f;
    f.culprit = culprit;
    f.reason = QString::fromStdString(set.reason);
    f.problem = QString::fromStdString(set.problem);
    // "expected ')' at column 14": the column where the reason gives one.
    if (const qsizetype at = f.reason.lastIndexOf(QLatin1String(" at column ")); at >= 0)
        f.column = f.reason.mid(at + 11).toInt();
    // A reason with an arrow gets column 0, even where " at column " occurs in it.
    if (f.reason.contains(QLatin1String(" -> ")))
        f.column = 0;
    return f;
}

} // namespace

// Names are judged before formulas, since the lookup below goes by name. One fault is returned at
// a time, the first met.
Fault check(const Definitions &definitions, const LogChannelName &isLogChannel)
{
    for (std::size_t j = 0; j < definitions.size(); ++j) {
        if (const QString problem = definitionFault(definitions, j); !problem.isEmpty()) {
            const QString name = definitions[j].name.isEmpty() ? QStringLiteral("channel %1").arg(j + 1)
                                                                : definitions[j].name;
            return Fault {name + QStringLiteral(": ") + problem, problem, 0, j};
        }
    }
    // Names of the log are numbered as they are met; a computed channel's name is never
    // one of them, so that the set reads it as the formula it is.
    constexpr int baseCount = 1 << 24;
    // The numbers given out here just have to differ from one another and stay below baseCount,
    // 2^24, where the computed channels begin; nothing is evaluated with them.
    std::map<std::string, int> names;
    const fm::ChannelLookup lookup = [&](std::string_view name) -> std::optional<int> {
        if (const std::optional<int> nine = fm::logChannelLookup(name))
            return nine;
        const QString qname = QString::fromUtf8(name.data(), qsizetype(name.size()));
        for (const Definition &d : definitions) {
            if (d.name == qname)
                return std::nullopt;
        }
        // Without isLogChannel a name not known here counts as a log's channel, so a misspelt one
        // is no fault; with it, such a name is refused.
        if (isLogChannel && !isLogChannel(qname))
            return std::nullopt;
        const auto [it, added] = names.emplace(std::string(name), int(cvtlog::channels.size() + names.size()));
        return it->second;
    };
    std::vector<std::size_t> all(definitions.size());
    for (std::size_t j = 0; j < all.size(); ++j)
        all[j] = j;
    const fm::FormulaSet set = parse(definitions, all, lookup, baseCount);
    if (!set)
        return fault(set, set.culprit);
    return {};
}

// Checked afresh after each removal, as the indices shift and a channel that read the removed one
// may now be at fault. Each round shortens the list, so the loop ends.
Definitions sound(Definitions definitions, QStringList &dropped, const LogChannelName &isLogChannel)
{
    while (const Fault f = check(definitions, isLogChannel)) {
        dropped.append(f.problem);
        definitions.erase(definitions.begin() + qsizetype(f.culprit));
    }
    return definitions;
}

QStringList readersOf(const Definitions &definitions, const QString &name)
{
    // A formula reads a name where it parses with that name and not without it.
    QStringList found {name};
    // Rounds go on until one adds nothing, as a reader may stand before the channel it reads. With
    // c = 2*b, then b = a+1, and name a, the first round finds b, the second c, the third none.
    bool grew = true;
    while (grew) {
        grew = false;
        for (const Definition &d : definitions) {
            if (found.contains(d.name))
                continue;
            // Any name resolves here, to 1 where it is in found and to 0 otherwise, so an input 1
            // means that the formula reads one of them. A formula that still fails to parse counts
            // as reading nothing.
            const auto reads = [&](std::string_view n) -> std::optional<int> {
                return found.contains(QString::fromUtf8(n.data(), qsizetype(n.size()))) ? std::optional<int>(1)
                                                                                         : std::optional<int>(0);
            };
            const fm::ParseResult parsed = fm::parseFormula(text(d.formula), reads);
            if (!parsed)
                continue;
            for (int input : fm::formulaInputs(*parsed.formula)) {
                if (input == 1) {
                    found.append(d.name);
                    grew = true;
                    break;
                }
            }
        }
    }
    // The name asked about was put in to start the search and is not its own reader.
    found.removeFirst();
    QStringList ordered;
    for (const Definition &d : definitions) {
        if (found.contains(d.name))
            ordered.append(d.name);
    }
    return ordered;
}

std::shared_ptr<cvtlog::LogSeries> withoutComputed(const cvtlog::LogSeries &log)
{
    auto series = std::make_shared<cvtlog::LogSeries>(log);
    std::erase_if(series->extra, [](const cvtlog::SeriesColumn &c) { return c.kind == cvtlog::SeriesColumn::Derived; });
    return series;
}

namespace {

// The channels appended to series, which has none yet; the columns of previous (with
// previousDefinitions) are reused where unchanged. Returns the problems.
QStringList evaluateInto(cvtlog::LogSeries &target, const Definitions &definitions, const cvtlog::LogSeries *previous,
                         const Definitions &previousDefinitions)
{
    QStringList problems;
    cvtlog::LogSeries *series = &target;
    const std::size_t size = series->size();

    // The base: the nine, then the log's own extra channels.
    std::vector<std::span<const double>> base = fm::logChannelInputs(*series);
    // A column's number is the size of base before it is added. Of two columns with one name, the
    // first is read.
    std::map<std::string, int> own;
    for (const cvtlog::SeriesColumn &column : series->extra) {
        own.emplace(column.name, int(base.size()));
        base.emplace_back(column.values);
    }
    const int baseCount = int(base.size());
    const fm::ChannelLookup lookup = [&](std::string_view name) -> std::optional<int> {
        if (const std::optional<int> nine = fm::logChannelLookup(name))
            return nine;
        if (const auto it = own.find(std::string(name)); it != own.end())
            return it->second;
        return std::nullopt;
    };

    // Left out one at a time: a definition this log cannot evaluate takes those that read
    // it along, each told.
    std::vector<std::size_t> active;
    // The log's own column wins over a definition of the same name, and formulas that use the name
    // read that column.
    for (std::size_t j = 0; j < definitions.size(); ++j) {
        if (own.count(text(definitions[j].name))) {
            problems.append(QStringLiteral("%1: the log has a channel of that name").arg(definitions[j].name));
            continue;
        }
        active.push_back(j);
    }
    fm::FormulaSet set = parse(definitions, active, lookup, baseCount);
    // culprit is a position in active, so {0, 1, 2} with culprit 1 becomes {0, 2}. The positions
    // shift, hence the new parse; a reader of the removed channel then fails in a later round.
    while (!set && !active.empty()) {
        problems.append(QString::fromStdString(set.problem));
        active.erase(active.begin() + qsizetype(set.culprit));
        set = parse(definitions, active, lookup, baseCount);
    }

    // The columns the log carries already, by name, where their definitions are as they were.
    std::map<std::string, const cvtlog::SeriesColumn *> kept;
    // Both sides of the choice below are const vectors, so column refers into previous->extra
    // itself and not into a copy; kept holds pointers to these columns.
    const std::vector<cvtlog::SeriesColumn> none;
    for (const cvtlog::SeriesColumn &column : previous ? previous->extra : none) {
        if (column.kind != cvtlog::SeriesColumn::Derived)
            continue;
        for (const Definition &d : previousDefinitions) {
            if (text(d.name) == column.name) {
                kept.emplace(column.name, &column);
                break;
            }
        }
    }
    // The definition is as before and its old column has the full length. With no
    // previousDefinitions nothing counts as unchanged, so all is evaluated.
    const auto unchanged = [&](const Definition &d) {
        for (const Definition &p : previousDefinitions) {
            if (p.name == d.name)
                return p == d && kept.count(text(d.name)) && kept.at(text(d.name))->values.size() == size;
        }
        return false;
    };

    std::vector<std::vector<double>> values(active.size());
    std::vector<bool> reused(active.size(), false);
    std::vector<std::span<const double>> inputs = base;
    inputs.resize(base.size() + active.size());
    // Relies on set.order putting a channel after those it reads, as their values and reused flags
    // are used here.
    for (std::size_t i : set.order) {
        const Definition &d = definitions[active[i]];
        bool same = unchanged(d);
        if (same) {
            // Unchanged only where every computed channel it reads is too.
            const fm::ParseResult parsed = fm::parseFormula(text(d.formula), [&](std::string_view name) -> std::optional<int> {
                if (const std::optional<int> index = lookup(name))
                    return index;
                for (std::size_t a = 0; a < active.size(); ++a) {
                    if (text(definitions[active[a]].name) == name)
                        return baseCount + int(a);
                }
                return std::nullopt;
            });
            // Numbers below baseCount are the log's own and do not count. With baseCount 11, input
            // 12 is position 1: if that one was worked out anew, this one must be too.
            for (int input : fm::formulaInputs(*parsed.formula)) {
                if (input >= baseCount && !reused[std::size_t(input - baseCount)])
                    same = false;
            }
        }
        if (same)
            values[i] = kept.at(text(d.name))->values;
        else
            values[i] = fm::evaluateFormula(set.programs[i], inputs, size);
        reused[i] = same;
        inputs[base.size() + i] = values[i];
    }
    // In the order of definitions, not of evaluation. Done after the last evaluation, as the spans
    // in inputs view values and series->extra.
    for (std::size_t i = 0; i < active.size(); ++i) {
        const Definition &d = definitions[active[i]];
        series->extra.push_back(
            cvtlog::SeriesColumn {text(d.name), cvtlog::SeriesColumn::Derived, text(d.unit), d.decimals, std::move(values[i])});
    }
    return problems;
}

} // namespace

// log is both the source of the copy and the previous log: its Derived columns, gone from the
// copy, are still there to be reused.
Applied apply(const cvtlog::LogSeries &log, const Definitions &definitions, const Definitions &previousDefinitions)
{
    std::shared_ptr<cvtlog::LogSeries> series = withoutComputed(log);
    QStringList problems = evaluateInto(*series, definitions, &log, previousDefinitions);
    return {std::move(series), std::move(problems)};
}

QStringList applyInPlace(cvtlog::LogSeries &series, const Definitions &definitions)
{
    // Must go first: evaluateInto takes what is in extra for the log's own, and would leave out a
    // definition whose old column is still there.
    std::erase_if(series.extra, [](const cvtlog::SeriesColumn &c) { return c.kind == cvtlog::SeriesColumn::Derived; });
    return evaluateInto(series, definitions, nullptr, {});
}

QJsonArray toJson(const Definitions &definitions)
{
    QJsonArray list;
    for (const Definition &d : definitions)
        list.append(QJsonObject {{QStringLiteral("name"), d.name},
                                 {QStringLiteral("unit"), d.unit},
                                 {QStringLiteral("decimals"), d.decimals},
                                 {QStringLiteral("formula"), d.formula}});
    return list;
}

// An unreadable entry is dropped alone and told by its place in the list, counted from 1. sound
// then judges the readable ones together, where a repeated name can show.
Definitions fromJson(const QJsonArray &json, QStringList &dropped)
{
    Definitions definitions;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const QString where = QStringLiteral("channel %1").arg(i + 1);
        const QJsonObject entry = json[i].toObject();
        if (!json[i].isObject()) {
            dropped.append(where + QStringLiteral(": not a channel"));
            continue;
        }
        const QJsonValue name = entry.value(QStringLiteral("name"));
        const QJsonValue formula = entry.value(QStringLiteral("formula"));
        const QJsonValue unit = entry.value(QStringLiteral("unit"));
        const QJsonValue decimals = entry.value(QStringLiteral("decimals"));
        if (!name.isString()) {
            dropped.append(where + QStringLiteral(": no name"));
            continue;
        }
        if (!formula.isString()) {
            dropped.append(where + QStringLiteral(": no formula"));
            continue;
        }
        // A missing unit is undefined and becomes the empty text; a null or a number drops the
        // entry.
        if (!unit.isUndefined() && !unit.isString()) {
            dropped.append(where + QStringLiteral(": the unit is not a text"));
            continue;
        }
        Definition d {name.toString(), unit.toString(), 2, formula.toString()};
        if (!decimals.isUndefined()) {
            // -1 stands for a value that is no number. 3 passes; 2.5 does not, as int makes it 2.
            // Missing decimals leave the 2 set above.
            const double n = decimals.toDouble(-1.0);
            if (!decimals.isDouble() || n != double(int(n)) || n < 0 || n > maxDecimals) {
                dropped.append(where + QStringLiteral(": decimals not a whole number from 0 to %1").arg(maxDecimals));
                continue;
            }
            d.decimals = int(n);
        }
        definitions.push_back(std::move(d));
    }
    return sound(std::move(definitions), dropped);
}

QByteArray writeFile(const Definitions &definitions)
{
    const QJsonObject json {
        {QStringLiteral("format"), formatName},
        {QStringLiteral("version"), formatVersion},
        {QStringLiteral("channels"), toJson(definitions)},
    };
    return QJsonDocument(json).toJson();
}

// error means that no channels were read; dropped tells what was left out of a file that was
// accepted.
ReadFile readFile(const QByteArray &bytes)
{
    ReadFile read;
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        read.error = QStringLiteral("not a channels file: %1 at byte %2").arg(parsed.errorString()).arg(parsed.offset);
        return read;
    }
    const QJsonObject json = document.object();
    if (!document.isObject() || json.value(QStringLiteral("format")).toString() != formatName) {
        read.error = QStringLiteral("not a channels file of this viewer");
        return read;
    }
    const QJsonValue version = json.value(QStringLiteral("version"));
    // Just a number above formatVersion is refused; a file whose version is missing or no number
    // is read on.
    if (version.isDouble() && version.toDouble() > formatVersion) {
        read.error = QStringLiteral("written by a newer version of the viewer (format %1; this one reads %2 and older)")
                         .arg(version.toDouble())
                         .arg(formatVersion);
        return read;
    }
    const QJsonValue list = json.value(QStringLiteral("channels"));
    if (!list.isArray())
        read.dropped.append(QStringLiteral("channels: not a list"));
    read.channels = fromJson(list.toArray(), read.dropped);
    return read;
}

// ChannelDialog's preset box counts on this order, taking index - 1 at each choice. Slip with VSS
// 50, RR 6 and RPM 3000: 9.5*50*6/3000 is 0.95, which gives 5 %. Distance divides km/h by 3.6 for
// m/s: 36 held for 5 s gives 50 m.
std::vector<Preset> presets()
{
    return {
        {"Clutch slip (%)", {QStringLiteral("slip"), QStringLiteral("%"), 1, QStringLiteral("100*(1-9.5*VSS*RR/RPM)")}},
        {"km/h per 1000 RPM", {QStringLiteral("kmh_per_krpm"), QStringLiteral("km/h"), 2, QStringLiteral("1000*VSS/RPM")}},
        {"Distance (m)", {QStringLiteral("distance"), QStringLiteral("m"), 1, QStringLiteral("integral(VSS/3.6)")}},
        {"Acceleration (g)", {QStringLiteral("g"), QStringLiteral("g"), 3, QStringLiteral("ms2/9.81")}},
    };
}

} // namespace computed
