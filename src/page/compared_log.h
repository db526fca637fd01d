#pragma once

#include "page/page_data.h"

#include <QString>

// A second log to lay over a page: what a page is built from (read and prepared on the
// loader's worker like a page's own), the file it was read from and its name as its own
// tab would be titled.
struct ComparedLog
{
    PageData data;
    QString path;
    QString name;
};
