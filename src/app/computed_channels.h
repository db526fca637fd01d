#pragma once

#include "log/series.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The window's computed channels: an ordered list of definitions that applies to every
// log of every tab. A channel is evaluated with the formula language of log/formula over
// the log's channels by name (the nine, the log's extra channels, `time`) and the other
// computed channels; it becomes an extra channel of the log (SeriesColumn of kind
// Derived, after the log's own), so that every view of a channel shows it.
//
// Plain functions: the evaluation runs on any thread, reading only what it is given.
namespace computed {

struct Definition
{
    QString name;
    QString unit;
    int decimals = 2;
    QString formula;

    friend bool operator==(const Definition &, const Definition &) = default;
};
using Definitions = std::vector<Definition>;

inline constexpr int formatVersion = 1;
inline constexpr const char *suffix = "cvtchannels";
inline constexpr int maxDecimals = 9;

// Whether a log may have a channel of this name (any log: the nine and `time` are taken).
using LogChannelName = std::function<bool(const QString &name)>;

struct Fault
{
    QString problem;          // "slip: expected ')' at column 14", "a -> b -> a reads itself"
    QString reason;           // the problem without the channel's name in front
    int column = 0;           // where in the culprit's formula, 1-based; 0 where not in it
    std::size_t culprit = 0;  // the definition at fault

    explicit operator bool() const { return !problem.isEmpty(); }
};

// What is wrong with the list, the first fault found: a name empty, taken by the log's
// channels or by an earlier definition, decimals out of 0 ... maxDecimals, a formula that
// cannot be read, a name it reads that is neither a computed channel nor one that
// isLogChannel accepts (every name is accepted where isLogChannel is null), or a formula
// that reads itself through others. A default Fault where the list is sound.
Fault check(const Definitions &definitions, const LogChannelName &isLogChannel = {});

// The list without its faulty definitions (each fault, in the form of check(), added to
// dropped), the others in their order.
Definitions sound(Definitions definitions, QStringList &dropped, const LogChannelName &isLogChannel = {});

// The definitions that read `name`, directly or through others (name itself not counted),
// in their order.
QStringList readersOf(const Definitions &definitions, const QString &name);

// The log's series with the computed channels: the log's own channels (a computed one it
// carries from an earlier application is taken off first), then one Derived column per
// definition that can be evaluated on this log, in the definitions' order. A definition
// whose formula reads a name the log lacks, or whose name the log's own channels take,
// is left out with a line in problems ("slip: unknown channel 'EGT' at column 3"), and so
// are those that read it. A column of `previous` (the same log with earlier definitions,
// previousDefinitions) is copied rather than evaluated again where its definition and
// every computed channel it reads are unchanged.
struct Applied
{
    std::shared_ptr<const cvtlog::LogSeries> series;
    QStringList problems;
};
Applied apply(const cvtlog::LogSeries &log, const Definitions &definitions,
              const Definitions &previousDefinitions = {});

// apply() on a series its caller holds alone, changed where it lies rather than copied:
// for a log just read. Returns the problems.
QStringList applyInPlace(cvtlog::LogSeries &series, const Definitions &definitions);

// The log's series without computed channels, sharing nothing with it.
std::shared_ptr<cvtlog::LogSeries> withoutComputed(const cvtlog::LogSeries &log);

// As a JSON list of {"name", "unit", "decimals", "formula"}, and back: an entry that is
// damaged, or whose name an earlier one has, is left out, with a line in dropped
// ("channel 2: no formula"); the list read is sound() without a log.
QJsonArray toJson(const Definitions &definitions);
Definitions fromJson(const QJsonArray &json, QStringList &dropped);

// A channels file (.cvtchannels): {"format": "cvt-log-viewer channels", "version": 1,
// "channels": [...]}. A newer version is refused; damaged entries are left out and named.
QByteArray writeFile(const Definitions &definitions);
struct ReadFile
{
    std::optional<Definitions> channels; // empty: nothing could be read (error says why)
    QString error;
    QStringList dropped;
};
ReadFile readFile(const QByteArray &text);

// Presets for the dialog: a tuner's usual channels.
struct Preset
{
    const char *label;
    Definition definition;
};
std::vector<Preset> presets();

} // namespace computed
