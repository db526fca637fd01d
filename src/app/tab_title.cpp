#include "app/tab_title.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

QString tab_title(const QString &path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    // 22 characters, not 22 UTF-16 units: a character outside the BMP is not split.
    qsizetype end = 0;
    for (int characters = 0; characters < 22 && end < name.size(); ++characters)
        end += name.at(end).isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate() ? 2 : 1;
    return name.left(end);
}

std::pair<QString, QString> distinct_log_names(const QString &own, const QString &compared)
{
    const QString ownName = tab_title(own);
    const QString comparedName = tab_title(compared);
    if (ownName != comparedName)
        return {ownName, comparedName};
    // The same name: each told by the nearest folder that differs, or by number when
    // the paths differ nowhere else.
    const QStringList ownParts = QFileInfo(own).absolutePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList comparedParts = QFileInfo(compared).absolutePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i <= std::max(ownParts.size(), comparedParts.size()); ++i) {
        const QString a = i <= ownParts.size() ? ownParts.at(ownParts.size() - i) : QStringLiteral("/");
        const QString b = i <= comparedParts.size() ? comparedParts.at(comparedParts.size() - i) : QStringLiteral("/");
        if (a != b)
            return {QStringLiteral("%1 (%2)").arg(ownName, a), QStringLiteral("%1 (%2)").arg(comparedName, b)};
    }
    return {QStringLiteral("%1 (1)").arg(ownName), QStringLiteral("%1 (2)").arg(comparedName)};
}
