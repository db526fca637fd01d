#include "app/jsonplot.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    JSONPLOT window;
    window.show();
    return app.exec();
}
