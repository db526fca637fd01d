#include "app/diagnostics.h"
#include "app/jsonplot.h"
#include "log/log_reader.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ignore_broken_pipe();
    QApplication app(argc, argv);
    JSONPLOT window;
    window.set_user_folder(UserFiles::standardFolder());
    window.show();
    // QApplication has taken its own options out of argv; what is left names logs, each
    // by the bytes of its name (one that is not UTF-8 too).
    window.open_logs(cvtlog::command_line_paths(argc, argv));
    return app.exec();
}
