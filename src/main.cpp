#include "app/diagnostics.h"
#include "app/jsonplot.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ignore_broken_pipe();
    QApplication app(argc, argv);
    JSONPLOT window;
    window.show();
    // QApplication has taken its own options out; what is left names logs.
    window.open_logs(QApplication::arguments().mid(1));
    return app.exec();
}
