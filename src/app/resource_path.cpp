/*
 * Picks paths by looking at the environment and the file system afresh on every call.
 */
#include "app/resource_path.h"

#include <QDir>
#include <QFileInfo>

QString resource_path(const QString &relative_path)
{
    const QString appDir = qEnvironmentVariable("APPDIR");
    const QString base = !appDir.isEmpty() && QFileInfo(appDir).isDir() ? QFileInfo(appDir).absoluteFilePath()
                                                                         : QDir::currentPath();
    return QDir::cleanPath(QDir(base).filePath(relative_path));
}

QString image_path(const QString &file)
{
    // A missing data/icons/a.png gives :/image/a.png: the folders are dropped, the name kept.
    const QFileInfo info(file);
    return info.exists() ? file : QStringLiteral(":/image/") + info.fileName();
}
