/*
 * Keeps a saved view and a list of recent paths in two small files under one folder. The list is
 * read once, when the object is made, then lives in m_recent, and a change to it rewrites the
 * whole file; the view is read from disk on every request. Both writes go through a temporary
 * file, so a failed one leaves the earlier contents in place.
 */
#include "app/user_files.h"

#include "app/workspace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr const char *firstViewName = "first-view.cvtview";
constexpr const char *recentName = "recent-files.txt";
// Both files are small; a larger one is not read whole to find that out.
constexpr qint64 largestFile = 1024 * 1024;

QByteArray readSmall(const QString &path)
{
    QFile file(path);
    // Missing, unreadable and oversized files come back as empty bytes, which the callers take for
    // nothing saved.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > largestFile)
        return {};
    return file.readAll();
}

} // namespace

UserFiles::UserFiles(QString folder)
    : m_folder(std::move(folder))
{
    const QByteArray recent = readSmall(path(recentName));
    for (const QByteArray &line : recent.split('\n')) {
        const QString file = QString::fromUtf8(line.trimmed());
        // The first of two equal lines wins, which keeps the newer place; the empty piece after
        // the last line break is skipped.
        if (!file.isEmpty() && !m_recent.contains(file) && m_recent.size() < recentCount)
            m_recent.append(file);
    }
}

QString UserFiles::standardFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString UserFiles::path(const char *name) const
{
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(QLatin1String(name));
}

std::optional<PageState> UserFiles::firstView() const
{
    const QByteArray bytes = readSmall(path(firstViewName));
    if (bytes.isEmpty())
        return std::nullopt;
    return workspace::readView(bytes).view;
}

bool UserFiles::hasFirstView() const
{
    return !m_folder.isEmpty() && QFileInfo::exists(path(firstViewName));
}

bool UserFiles::saveFirstView(const PageState &state, QString &error)
{
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) {
        error = QStringLiteral("the folder %1 cannot be made").arg(m_folder);
        return false;
    }
    QSaveFile file(path(firstViewName));
    const QByteArray bytes = workspace::writeView(state);
    // commit() puts the new file in place of the old; returning before it discards what was
    // written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void UserFiles::resetFirstView()
{
    if (!m_folder.isEmpty())
        QFile::remove(path(firstViewName));
}

void UserFiles::addRecent(const QString &file)
{
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // A name with a line break cannot stand in a list of lines.
    if (absolute.contains(QLatin1Char('\n')))
        return;
    // Removing before prepending moves a known file to the top: A, B, C with C opened again
    // becomes C, A, B.
    m_recent.removeAll(absolute);
    m_recent.prepend(absolute);
    while (m_recent.size() > recentCount)
        m_recent.removeLast();
    writeRecent();
}

void UserFiles::removeRecent(const QString &file)
{
    // The name is compared as it stands, so it has to be spelled as recentFiles() gives it.
    if (m_recent.removeAll(file) > 0)
        writeRecent();
}

void UserFiles::writeRecent() const
{
    // Kept at its best: a folder that cannot be written only loses the list at exit.
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        return;
    QSaveFile file(path(recentName));
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString &recent : m_recent)
        file.write(recent.toUtf8() + '\n');
    file.commit();
}
