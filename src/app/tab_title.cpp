#include "app/tab_title.h"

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
