#pragma once

#include <QString>

// relative_path joined to the resource base directory: the unpack directory of the
// self-mounting application image the program runs from (named by APPDIR, when that is
// set and exists), otherwise the absolute form of the working directory.
QString resource_path(const QString &relative_path);
