#include "app/diagnostics.h"
#include "app/jsonplot.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ignore_broken_pipe();
    QApplication app(argc, argv);
    JSONPLOT window;
    window.show();
    return app.exec();
}
