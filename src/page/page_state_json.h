#pragma once

#include "page/page_state.h"

#include <QDir>
#include <QJsonObject>
#include <QStringList>

#include <optional>

// A page's state as a JSON object: the form a workspace file keeps a tab in.
//
// The object carries its format's version ("version"). Traces are named by their
// channel's name (and "LABEL"), so the order of the trace table may change without
// changing what a file means. A log's path is written relative to base and, beside it,
// absolute; reading takes the relative one where that file exists and the absolute one
// otherwise.
namespace pagestate {

inline constexpr int formatVersion = 1;

QJsonObject toJson(const PageState &state, const QDir &base);

struct ReadState
{
    // Empty where the object cannot be read at all (error says why).
    std::optional<PageState> state;
    QString error;
    // What was left out, one line each: a member of a wrong type or out of range. The
    // rest of the state stands; a member the format does not know is passed over silently.
    QStringList dropped;
};

// A newer format version is refused; a member that is missing keeps PageState's default.
ReadState fromJson(const QJsonObject &json, const QDir &base);

} // namespace pagestate
