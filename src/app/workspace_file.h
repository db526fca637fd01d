#pragma once

#include "app/computed_channels.h"
#include "page/page_state.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A workspace file (.cvtws): every tab of the window as its page's state (with the logs'
// paths relative to the file's folder and absolute beside them), the tab shown and the
// window's computed channels. JSON,
// with a version: a newer one is refused, members the format does not know are passed
// over, and a damaged member is left out and named while the rest opens.
namespace workspace {

inline constexpr int formatVersion = 1;
inline constexpr const char *suffix = "cvtws";

struct Workspace
{
    std::vector<PageState> tabs;
    int currentTab = -1;
    // The window's computed channels (member "channels"); none for a file without them,
    // which leaves the window's as they are.
    std::optional<computed::Definitions> channels;

    friend bool operator==(const Workspace &, const Workspace &) = default;
};

QByteArray write(const Workspace &workspace, const QDir &base);

struct ReadWorkspace
{
    std::optional<Workspace> workspace; // empty: nothing could be read (error says why)
    QString error;
    QStringList dropped;                // one line for each thing left out
};

ReadWorkspace read(const QByteArray &text, const QDir &base);

// A view: the page's state without its logs, cursor lines and time window, which a view
// applied to another tab leaves as they are there.
QByteArray writeView(const PageState &state);
struct ReadView
{
    std::optional<PageState> view;
    QString error;
    QStringList dropped;
};
ReadView readView(const QByteArray &text);
// The view's parts of view laid onto state.
PageState withView(PageState state, const PageState &view);

} // namespace workspace
