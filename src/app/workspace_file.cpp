/*
 * Turns the window's tabs, or a single view, into JSON bytes and back. Both readers first go
 * through fileObject, which checks the syntax, the format name and the version; a refusal there
 * ends the read with error set. After that, a tab that cannot be read is left out and named in
 * dropped while the others open. Views pass through withView on the way out and on the way in, so
 * its list of fields decides what a view carries.
 */
#include "app/workspace_file.h"

#include "page/page_state_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace workspace {

namespace {

const QString formatName = QStringLiteral("cvt-log-viewer workspace");
const QString viewFormatName = QStringLiteral("cvt-log-viewer view");

// The file's object where it is one of format's of a version this viewer reads; else
// error says why.
std::optional<QJsonObject> fileObject(const QByteArray &text, const QString &format, const QString &what,
                                      QString &error)
{
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        error = QStringLiteral("not a %1: %2 at byte %3").arg(what, parsed.errorString()).arg(parsed.offset);
        return std::nullopt;
    }
    const QJsonObject json = document.object();
    if (!document.isObject() || json.value(QStringLiteral("format")).toString() != format) {
        error = QStringLiteral("not a %1 of this viewer").arg(what);
        return std::nullopt;
    }
    const QJsonValue version = json.value(QStringLiteral("version"));
    // A version that is missing or not a number passes; with formatVersion 1, 1 is read and 2 is
    // refused.
    if (version.isDouble() && version.toDouble() > formatVersion) {
        error = QStringLiteral("written by a newer version of the viewer (format %1; this one reads %2 and older)")
                    .arg(version.toDouble())
                    .arg(formatVersion);
        return std::nullopt;
    }
    return json;
}

} // namespace

QByteArray write(const Workspace &workspace, const QDir &base)
{
    QJsonArray tabs;
    for (const PageState &state : workspace.tabs)
        tabs.append(pagestate::toJson(state, base));
    QJsonObject json {
        {QStringLiteral("format"), formatName},
        {QStringLiteral("version"), formatVersion},
        {QStringLiteral("currentTab"), workspace.currentTab},
        {QStringLiteral("tabs"), tabs},
    };
    // Left out when unset, so that reading the file back gives an unset value and not an empty
    // list.
    if (workspace.channels)
        json.insert(QStringLiteral("channels"), computed::toJson(*workspace.channels));
    return QJsonDocument(json).toJson();
}

ReadWorkspace read(const QByteArray &text, const QDir &base)
{
    ReadWorkspace read;
    const std::optional<QJsonObject> file = fileObject(text, formatName, QStringLiteral("workspace"), read.error);
    if (!file)
        return read;
    const QJsonObject &json = *file;
    Workspace workspace;
    const QJsonValue tabsValue = json.value(QStringLiteral("tabs"));
    if (!tabsValue.isArray())
        read.dropped.append(QStringLiteral("tabs: not a list"));
    const QJsonArray tabs = tabsValue.toArray();
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        // Numbered by place in the file, from 1, so the third tab is still tab 3 when the second
        // was left out.
        const QString where = QStringLiteral("tab %1").arg(i + 1);
        if (!tabs[i].isObject()) {
            read.dropped.append(where + QStringLiteral(": not a tab"));
            continue;
        }
        pagestate::ReadState tab = pagestate::fromJson(tabs[i].toObject(), base);
        // A tab that opens can still have lost members, so its lines are passed on whether or not
        // the tab itself was read.
        for (const QString &line : std::as_const(tab.dropped))
            read.dropped.append(where + QStringLiteral(", ") + line);
        if (!tab.state) {
            read.dropped.append(where + QStringLiteral(": ") + tab.error);
            continue;
        }
        workspace.tabs.push_back(std::move(*tab.state));
    }
    if (const QJsonValue current = json.value(QStringLiteral("currentTab")); current.isDouble()) {
        const double n = current.toDouble();
        // The range is tested before the cast, since converting an out-of-range double to int is
        // undefined. With two tabs, 1 is taken, while 2, -1 and 0.5 leave currentTab at -1.
        if (n >= 0 && n < double(workspace.tabs.size()) && n == double(int(n)))
            workspace.currentTab = int(n);
    }
    if (const QJsonValue channels = json.value(QStringLiteral("channels")); !channels.isUndefined()) {
        if (!channels.isArray())
            read.dropped.append(QStringLiteral("channels: not a list"));
        QStringList dropped;
        workspace.channels = computed::fromJson(channels.toArray(), dropped);
        for (const QString &line : std::as_const(dropped))
            read.dropped.append(QStringLiteral("channels, ") + line);
    }
    read.workspace = std::move(workspace);
    return read;
}

QByteArray writeView(const PageState &state)
{
    // Laid onto a default page first, so that the caller's logs and cursor lines do not reach
    // toJson.
    QJsonObject json = pagestate::toJson(withView(PageState {}, state), QDir());
    // What toJson writes under these keys comes from the default page and is no part of a view;
    // removing an absent key does nothing.
    for (const char *key : {"logs", "lines", "lineA", "lineB", "rolesGiven", "selectedLine", "timeWindow"})
        json.remove(QLatin1String(key));
    json.insert(QStringLiteral("format"), viewFormatName);
    json.insert(QStringLiteral("version"), formatVersion);
    return QJsonDocument(json).toJson();
}

ReadView readView(const QByteArray &text)
{
    ReadView read;
    const std::optional<QJsonObject> file = fileObject(text, viewFormatName, QStringLiteral("view"), read.error);
    if (!file)
        return read;
    // The page's own version is the file's: the view's members are the page's.
    QJsonObject json = *file;
    json.remove(QStringLiteral("version"));
    pagestate::ReadState state = pagestate::fromJson(json, QDir());
    read.dropped = state.dropped;
    read.error = state.error;
    // Laid onto a default page again, so that members outside the view, had the file any, are not
    // passed to the caller.
    if (state.state)
        read.view = withView(PageState {}, *state.state);
    return read;
}

PageState withView(PageState state, const PageState &view)
{
    // A field of PageState missing from this list keeps the value state came in with, and is lost
    // from views both on writing and on reading.
    state.shown = view.shown;
    state.verticalRanges = view.verticalRanges;
    state.extraShown = view.extraShown;
    state.extraVerticalRanges = view.extraVerticalRanges;
    state.keepFitting = view.keepFitting;
    state.shiftCurveShown = view.shiftCurveShown;
    state.launchesShown = view.launchesShown;
    state.launchParameters = view.launchParameters;
    state.speedMarkTexts = view.speedMarkTexts;
    state.distanceMarkTexts = view.distanceMarkTexts;
    return state;
}

} // namespace workspace
