#pragma once

#include <QString>

#include <utility>

// The tab title for a path: the part after its last "/", cut at its first ".", cut to
// its first 22 characters.
QString tab_title(const QString &path);

// The names two logs laid over each other go by: their tab titles, and where those are
// the same, each with the nearest folder in which their paths differ ("drive (before)",
// "drive (after)"), or numbered where only the file is the same.
std::pair<QString, QString> distinct_log_names(const QString &own, const QString &compared);
