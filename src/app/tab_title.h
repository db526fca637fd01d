#pragma once

#include <QString>

// The tab title for a path: the part after its last "/", cut at its first ".", cut to
// its first 22 characters.
QString tab_title(const QString &path);
