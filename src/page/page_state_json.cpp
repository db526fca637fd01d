/*
 * Turns a PageState into a JSON object and back, with log paths written relative to a base
 * directory. toJson() writes the fields under fixed keys and fromJson() looks for the same keys,
 * so a key changed in one must change in the other. Reading starts from defaults and overwrites
 * only what passes its check; Members reads single values, and one of the wrong type is noted in a
 * shared list of dropped entries while reading goes on. Only a version newer than formatVersion
 * stops it with an error. The cursor lines must be read before the indexes that point into them.
 */
#include "page/page_state_json.h"

#include "log/comparison.h"

#include <QFileInfo>
#include <QJsonArray>

#include <cmath>
#include <limits>

namespace pagestate {

namespace {

// Two numbers as a two-element array, the form that Members::range() and the alignedLaunches
// reader in readLog() expect.
QJsonArray pair(double first, double second)
{
    return QJsonArray {first, second};
}

QJsonArray numbers(const std::vector<double> &values)
{
    QJsonArray array;
    for (double value : values)
        array.append(value);
    return array;
}

QJsonArray texts(const std::vector<std::string> &values)
{
    QJsonArray array;
    for (const std::string &value : values)
        array.append(QString::fromStdString(value));
    return array;
}

QJsonObject launchParametersJson(const cvtlog::LaunchParameters &parameters)
{
    return QJsonObject {
        {QStringLiteral("moving"), parameters.moving},
        {QStringLiteral("launchThrottle"), parameters.launchThrottle},
        {QStringLiteral("fullThrottle"), parameters.fullThrottle},
        {QStringLiteral("marks"), numbers(parameters.marks)},
        {QStringLiteral("settle"), parameters.settle},
        {QStringLiteral("distanceMarks"), numbers(parameters.distanceMarks)},
    };
}

// Reads the members of one object, each into its place where it has the right type; a
// member of another type is reported under its path and leaves the place as it was.
class Members
{
public:
    // The object and the dropped list are held by reference, so both must outlive the reader: pass
    // a named object, not a temporary. An empty path stands for the top level.
    Members(const QJsonObject &object, QString path, QStringList &dropped)
        : m_object(object), m_path(std::move(path)), m_dropped(dropped)
    {
    }

    bool has(const QString &key) const { return m_object.contains(key); }
    QJsonValue value(const QString &key) const { return m_object.value(key); }
    // Under the path logs[1] the key offset is reported as logs[1].offset; at the top level the
    // key stands alone.
    QString path(const QString &key) const { return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key; }
    void drop(const QString &key, const QString &why) { m_dropped.append(path(key) + QStringLiteral(": ") + why); }

    // A missing member is not reported: out keeps the default its caller put there. The other
    // read() overloads treat a missing member the same way.
    void read(const QString &key, bool &out)
    {
        if (!has(key))
            return;
        if (value(key).isBool())
            out = value(key).toBool();
        else
            drop(key, QStringLiteral("not true or false"));
    }

    // A finite number at least min.
    void read(const QString &key, double &out, double min = -std::numeric_limits<double>::max())
    {
        if (!has(key))
            return;
        const QJsonValue v = value(key);
        if (v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() >= min)
            out = v.toDouble();
        else
            drop(key, QStringLiteral("not a number of %1 or more").arg(min));
    }

    // A whole number in [min, max].
    void read(const QString &key, int &out, int min, int max)
    {
        if (!has(key))
            return;
        // The limits are checked on the long long, before the cast, so a number too large for an
        // int is dropped and not cut down to a wrong one.
        if (const std::optional<long long> n = whole(value(key)); n && *n >= min && *n <= max)
            out = int(*n);
        else
            drop(key, QStringLiteral("not a whole number from %1 to %2").arg(min).arg(max));
    }

    // Takes the list whole or not at all: with a min of 0, the list [30, -5] is dropped and out
    // stays as it was. An empty list is valid and clears out.
    void read(const QString &key, std::vector<double> &out, double min)
    {
        if (!has(key))
            return;
        std::vector<double> values;
        const QJsonValue v = value(key);
        for (const QJsonValue item : v.toArray()) {
            if (!item.isDouble() || !std::isfinite(item.toDouble()) || item.toDouble() < min) {
                drop(key, QStringLiteral("not a list of numbers of %1 or more").arg(min));
                return;
            }
            values.push_back(item.toDouble());
        }
        // toArray() gives an empty array for a value that is not one, so the loop above passes
        // over it and this check is what reports it. Without it a mistyped member would clear out.
        if (!v.isArray()) {
            drop(key, QStringLiteral("not a list"));
            return;
        }
        out = std::move(values);
    }

    // Works as the list of numbers does: one item that is not a text drops the whole list.
    void read(const QString &key, std::vector<std::string> &out)
    {
        if (!has(key))
            return;
        std::vector<std::string> values;
        const QJsonValue v = value(key);
        for (const QJsonValue item : v.toArray()) {
            if (!item.isString()) {
                drop(key, QStringLiteral("not a list of texts"));
                return;
            }
            values.push_back(item.toString().toStdString());
        }
        if (!v.isArray()) {
            drop(key, QStringLiteral("not a list"));
            return;
        }
        out = std::move(values);
    }

    // JSON has one number type, so whole numbers arrive as doubles: 2.0 gives 2, while 2.5 gives
    // nullopt. The limit is tested as a negated comparison so that NaN fails it too, and it keeps
    // the cast within what a long long holds.
    static std::optional<long long> whole(const QJsonValue &v)
    {
        if (!v.isDouble())
            return std::nullopt;
        const double d = v.toDouble();
        // Beyond 2^53 a double no longer tells whole numbers apart.
        if (!(std::abs(d) <= 9007199254740992.0) || std::trunc(d) != d)
            return std::nullopt;
        return static_cast<long long>(d);
    }

    // Accepts exactly two numbers, minimum first, that plot::isUsable() agrees to. It reports
    // nothing itself; the caller knows the path and adds the message.
    static std::optional<plot::Range> range(const QJsonValue &v)
    {
        const QJsonArray a = v.toArray();
        if (!v.isArray() || a.size() != 2 || !a[0].isDouble() || !a[1].isDouble())
            return std::nullopt;
        const plot::Range r {a[0].toDouble(), a[1].toDouble()};
        return plot::isUsable(r) ? std::optional(r) : std::nullopt;
    }

private:
    const QJsonObject &m_object;
    QString m_path;
    QStringList &m_dropped;
};

// The key of a trace in both the shown and the verticalRanges objects. If a stem changes, entries
// saved under the old one no longer match, and the trace comes back shown and following its data.
QString traceName(const cvtlog::Trace &trace)
{
    return QString::fromLatin1(trace.stem);
}

std::optional<PageLog> readLog(const QJsonValue &value, const QDir &base, const QString &where, QStringList &dropped)
{
    const QJsonObject object = value.toObject();
    Members log(object, where, dropped);
    const QString relative = object.value(QStringLiteral("path")).toString();
    const QString absolute = object.value(QStringLiteral("absolutePath")).toString();
    PageLog read;
    // The relative path wins when it leads to a file, so a state moved together with its logs
    // still finds them; otherwise the absolute path is used. With the base /work/states,
    // ../logs/a.json becomes /work/logs/a.json. Without an absolute path the relative one is taken
    // even if no file is there, and the log is kept.
    if (!relative.isEmpty() && (absolute.isEmpty() || QFileInfo::exists(base.filePath(relative))))
        read.path = QDir::cleanPath(base.filePath(relative));
    else
        read.path = absolute;
    // A value that is not an object became an empty one above, so it has neither path. The caller
    // leaves such a log out, and those after it move up a place.
    if (!value.isObject() || read.path.isEmpty()) {
        dropped.append(where + QStringLiteral(": names no file"));
        return std::nullopt;
    }
    // Read into a local first, so that a value beyond the limit does not reach read.offset, which
    // then stays 0. A missing or mistyped offset leaves the local at 0.
    double offset = 0.0;
    log.read(QStringLiteral("offset"), offset);
    if (std::abs(offset) > 1e9)
        log.drop(QStringLiteral("offset"), QStringLiteral("beyond a billion seconds"));
    else
        read.offset = cvtlog::compare_offset(offset);
    if (log.has(QStringLiteral("alignedLaunches"))) {
        // [3, 5] gives the pair (3, 5). A list of another length, a negative number or a fraction
        // turns into -1 and drops the pair, but the log itself is kept.
        const QJsonArray launches = log.value(QStringLiteral("alignedLaunches")).toArray();
        const long long first = launches.size() == 2 ? Members::whole(launches[0]).value_or(-1) : -1;
        const long long second = launches.size() == 2 ? Members::whole(launches[1]).value_or(-1) : -1;
        if (first >= 0 && second >= 0)
            read.alignedLaunches = std::pair(std::size_t(first), std::size_t(second));
        else
            log.drop(QStringLiteral("alignedLaunches"), QStringLiteral("not two launch numbers"));
    }
    return read;
}

} // namespace

QJsonObject toJson(const PageState &state, const QDir &base)
{
    QJsonObject json;
    json.insert(QStringLiteral("version"), formatVersion);

    QJsonArray logs;
    for (const PageLog &log : state.logs) {
        const QString absolute = QFileInfo(log.path).absoluteFilePath();
        // Both forms of the path are written for readLog() to choose from: the relative one serves
        // when state and logs move together, the absolute one when the state file moves alone.
        QJsonObject entry {
            {QStringLiteral("path"), base.relativeFilePath(absolute)},
            {QStringLiteral("absolutePath"), absolute},
            {QStringLiteral("offset"), log.offset},
        };
        // Launch numbers go out as doubles, which hold them exactly up to 2^53, the same limit
        // whole() applies. Without a pair the key is left out, which reads back as nullopt.
        if (log.alignedLaunches)
            entry.insert(QStringLiteral("alignedLaunches"),
                         pair(double(log.alignedLaunches->first), double(log.alignedLaunches->second)));
        logs.append(entry);
    }
    json.insert(QStringLiteral("logs"), logs);
    json.insert(QStringLiteral("timeWindow"), pair(state.timeWindow.min, state.timeWindow.max));

    QJsonObject shown;
    QJsonObject ranges;
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        // Rows count from 1 and the arrays from 0, so row 1 is entry 0.
        const std::size_t i = std::size_t(trace.row - 1);
        shown.insert(traceName(trace), state.shown[i]);
        // A trace without a range of its own gets no member, and so goes on following its data
        // after a reading.
        if (const std::optional<plot::Range> &range = state.verticalRanges[i])
            ranges.insert(traceName(trace), pair(range->min, range->max));
    }
    json.insert(QStringLiteral("shown"), shown);
    json.insert(QStringLiteral("verticalRanges"), ranges);
    // The log's further channels apart from the nine: a member of a log may carry any name.
    QJsonObject extraShown;
    for (const auto &[name, on] : state.extraShown)
        extraShown.insert(QString::fromStdString(name), on);
    QJsonObject extraRanges;
    for (const auto &[name, range] : state.extraVerticalRanges)
        extraRanges.insert(QString::fromStdString(name), pair(range.min, range.max));
    json.insert(QStringLiteral("extraShown"), extraShown);
    json.insert(QStringLiteral("extraVerticalRanges"), extraRanges);

    QJsonArray lines;
    for (const QPointF &line : state.lines)
        lines.append(QJsonObject {{QStringLiteral("time"), line.x()}, {QStringLiteral("height"), line.y()}});
    json.insert(QStringLiteral("lines"), lines);
    json.insert(QStringLiteral("lineA"), state.lineA);
    json.insert(QStringLiteral("lineB"), state.lineB);
    json.insert(QStringLiteral("rolesGiven"), state.rolesGiven);
    json.insert(QStringLiteral("selectedLine"), state.selectedLine);
    json.insert(QStringLiteral("keepFitting"), state.keepFitting);
    json.insert(QStringLiteral("shiftCurveShown"), state.shiftCurveShown);
    json.insert(QStringLiteral("launchesShown"), state.launchesShown);
    json.insert(QStringLiteral("launchParameters"), launchParametersJson(state.launchParameters));
    json.insert(QStringLiteral("speedMarkTexts"), texts(state.speedMarkTexts));
    json.insert(QStringLiteral("distanceMarkTexts"), texts(state.distanceMarkTexts));
    return json;
}

ReadState fromJson(const QJsonObject &json, const QDir &base)
{
    ReadState read;
    // A missing version, or one that is not a number, does not stop the reading. A newer one is
    // refused before any field is read, so the state returned with the error is the default one.
    if (const QJsonValue version = json.value(QStringLiteral("version")); version.isDouble()
                                                                         && version.toDouble() > formatVersion) {
        read.error = QStringLiteral("written in a newer format (version %1; this viewer reads version %2 and older)")
                         .arg(version.toDouble())
                         .arg(formatVersion);
        return read;
    }
    PageState state;
    // The readers made here and below append to the same read.dropped, so the messages stand in
    // the order of reading.
    Members page(json, QString(), read.dropped);

    const QJsonArray logs = json.value(QStringLiteral("logs")).toArray();
    for (qsizetype i = 0; i < logs.size(); ++i) {
        // The number is the entry's place in the file, which differs from its place in state.logs
        // once an earlier entry was dropped.
        const QString where = QStringLiteral("logs[%1]").arg(i);
        if (std::optional<PageLog> log = readLog(logs[i], base, where, read.dropped))
            state.logs.push_back(std::move(*log));
    }
    // The other logs' offsets are relative to the first, so it stands at 0 whatever the file says.
    if (!state.logs.empty())
        state.logs.front().offset = 0.0;

    if (page.has(QStringLiteral("timeWindow"))) {
        if (const std::optional<plot::Range> window = Members::range(page.value(QStringLiteral("timeWindow"))))
            state.timeWindow = *window;
        else
            page.drop(QStringLiteral("timeWindow"), QStringLiteral("not two increasing numbers"));
    }

    const QJsonObject shown = json.value(QStringLiteral("shown")).toObject();
    const QJsonObject ranges = json.value(QStringLiteral("verticalRanges")).toObject();
    Members shownMembers(shown, QStringLiteral("shown"), read.dropped);
    Members rangeMembers(ranges, QStringLiteral("verticalRanges"), read.dropped);
    // A trace the file does not name is shown, as on a page just opened.
    state.shown.fill(true);
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        const std::size_t i = std::size_t(trace.row - 1);
        shownMembers.read(traceName(trace), state.shown[i]);
        // A range given for the label trace is passed over without a message. A data trace without
        // one keeps nullopt.
        if (trace.isLabel() || !ranges.contains(traceName(trace)))
            continue;
        if (const std::optional<plot::Range> range = Members::range(ranges.value(traceName(trace))))
            state.verticalRanges[i] = *range;
        else
            rangeMembers.drop(traceName(trace), QStringLiteral("not two increasing numbers"));
    }

    const QJsonObject extraShown = json.value(QStringLiteral("extraShown")).toObject();
    // Names are taken as they come, since the log's channels are not known here. A channel the
    // file does not name gets no entry, unlike the traces above, which default to shown.
    for (auto it = extraShown.begin(); it != extraShown.end(); ++it) {
        if (it.value().isBool())
            state.extraShown[it.key().toStdString()] = it.value().toBool();
        else
            read.dropped.append(QStringLiteral("extraShown.%1: not true or false").arg(it.key()));
    }
    const QJsonObject extraRanges = json.value(QStringLiteral("extraVerticalRanges")).toObject();
    for (auto it = extraRanges.begin(); it != extraRanges.end(); ++it) {
        if (const std::optional<plot::Range> range = Members::range(it.value()))
            state.extraVerticalRanges[it.key().toStdString()] = *range;
        else
            read.dropped.append(QStringLiteral("extraVerticalRanges.%1: not two increasing numbers").arg(it.key()));
    }

    const QJsonArray lines = json.value(QStringLiteral("lines")).toArray();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines[i].toObject();
        const QJsonValue time = line.value(QStringLiteral("time"));
        const QJsonValue height = line.value(QStringLiteral("height"));
        if (time.isDouble() && std::isfinite(time.toDouble()) && (height.isUndefined() || height.isDouble()))
            state.lines.emplace_back(time.toDouble(), height.toDouble());
        else
            read.dropped.append(QStringLiteral("lines[%1]: no time").arg(i));
    }
    // Roles and the selection name lines by their place in the list as read.
    const int last = int(state.lines.size()) - 1;
    // With three lines last is 2, so -1 to 2 are accepted. Without lines last is -1, which leaves
    // only -1, no line.
    page.read(QStringLiteral("lineA"), state.lineA, -1, last);
    page.read(QStringLiteral("lineB"), state.lineB, -1, last);
    page.read(QStringLiteral("selectedLine"), state.selectedLine, -1, last);
    page.read(QStringLiteral("rolesGiven"), state.rolesGiven);
    page.read(QStringLiteral("keepFitting"), state.keepFitting);
    page.read(QStringLiteral("shiftCurveShown"), state.shiftCurveShown);
    page.read(QStringLiteral("launchesShown"), state.launchesShown);

    if (page.has(QStringLiteral("launchParameters"))) {
        const QJsonObject object = json.value(QStringLiteral("launchParameters")).toObject();
        Members parameters(object, QStringLiteral("launchParameters"), read.dropped);
        // p refers into state, so an accepted value lands there at once and a dropped one leaves
        // the default. The two throttle values may be any finite number; the others, and each mark
        // in the lists, must be 0 or more.
        cvtlog::LaunchParameters &p = state.launchParameters;
        parameters.read(QStringLiteral("moving"), p.moving, 0.0);
        parameters.read(QStringLiteral("launchThrottle"), p.launchThrottle);
        parameters.read(QStringLiteral("fullThrottle"), p.fullThrottle);
        parameters.read(QStringLiteral("marks"), p.marks, 0.0);
        parameters.read(QStringLiteral("settle"), p.settle, 0.0);
        parameters.read(QStringLiteral("distanceMarks"), p.distanceMarks, 0.0);
    }
    // A file without this key keeps the default marks 30, 60 and 90, while an empty list in the
    // file clears them.
    page.read(QStringLiteral("speedMarkTexts"), state.speedMarkTexts);
    page.read(QStringLiteral("distanceMarkTexts"), state.distanceMarkTexts);

    read.state = std::move(state);
    return read;
}

} // namespace pagestate
