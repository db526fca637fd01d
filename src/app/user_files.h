#pragma once

#include "page/page_state.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the viewer keeps of its user between runs, in one folder: the first view of new
// tabs (first-view.cvtview) and the files opened last (recent-files.txt, a path a line,
// newest first). Nothing else is kept. An empty folder keeps nothing: the first view is
// the standard one and the recent files last as long as the window.
class UserFiles
{
public:
    explicit UserFiles(QString folder = QString());

    // The user's configuration folder of this program (QStandardPaths::AppConfigLocation).
    static QString standardFolder();
    const QString &folder() const { return m_folder; }

    // The view saved for new tabs; nullopt for the standard one (none saved, or a file
    // that no longer reads).
    std::optional<PageState> firstView() const;
    // Returns whether it was written; error says why not.
    bool saveFirstView(const PageState &state, QString &error);
    // Back to the standard first view.
    void resetFirstView();
    bool hasFirstView() const;

    static constexpr int recentCount = 10;
    QStringList recentFiles() const { return m_recent; }
    // path to the top of the list, once; the eleventh falls off.
    void addRecent(const QString &path);
    void removeRecent(const QString &path);

private:
    QString path(const char *name) const;
    void writeRecent() const;

    QString m_folder;
    QStringList m_recent;
};
