#pragma once

#include <QString>

// relative_path joined to the resource base directory: the unpack directory of the
// self-mounting application image the program runs from (named by APPDIR, when that is
// set and exists), otherwise the absolute form of the working directory.
QString resource_path(const QString &relative_path);

// Where to load one of the program's images from: file, when it exists, so that an
// image folder beside the program's data overrides an image; otherwise the copy built
// into the program under the same file name (":/image/<name>").
QString image_path(const QString &file);
