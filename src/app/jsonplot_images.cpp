// The window's pictures of a page: on the clipboard or in a file.
#include "app/jsonplot.h"

#include "page/log_page.h"
#include "page/page_picture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPointer>

namespace {

// Puts a picture of the shown page on the clipboard or writes it to a file. Saving takes two
// steps: save_image asks for the path and the watermark choice, then save_image_to writes the
// picture and reports a failure both to the user and by signal. The second step needs no dialog,
// so it can also be called with a path already known.
const QString pngFilter = QStringLiteral("PNG image (*.png)");
const QString svgFilter = QStringLiteral("SVG image (*.svg)");
#ifdef CVTLOG_SVG
const QStringList pictureFilters = {pngFilter, svgFilter};
#else
const QStringList pictureFilters = {pngFilter};
#endif

} // namespace

void JSONPLOT::copy_image()
{
    if (LogPage *page = current_page())
        QGuiApplication::clipboard()->setImage(page_image(*page, false));
}

void JSONPLOT::save_image()
{
    // The dialog runs its own event loop, in which the page can be closed and deleted. The
    // QPointer then turns null, which is why it is tested again after exec().
    QPointer<LogPage> page = current_page();
    if (!page)
        return;
    QFileDialog dialog(this, QStringLiteral("Save image"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog, which has room for the watermark choice.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(pictureFilters);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // The default suffix is added only to a name typed without one, so it has to follow the chosen
    // filter.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(filter == svgFilter ? QStringLiteral("svg") : QStringLiteral("png"));
    });
    const QFileInfo log(page->filePath());
    dialog.setDirectory(log.absolutePath());
    // completeBaseName() cuts at the last dot only: "run.1.json" is offered as "run.1.png".
    dialog.selectFile(log.completeBaseName() + QStringLiteral(".png"));
    auto *watermark = new QCheckBox(QStringLiteral("Include the watermark"), &dialog);
    watermark->setObjectName(QStringLiteral("includeWatermark"));
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(watermark, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted || !page || dialog.selectedFiles().isEmpty())
        return;
    save_image_to(page, dialog.selectedFiles().constFirst(), watermark->isChecked());
}

bool JSONPLOT::save_image_to(LogPage *page, const QString &path, bool withWatermark)
{
    // An empty error text means the picture was written.
    const QString error = save_page_picture(*page, path, withWatermark);
    if (error.isEmpty())
        return true;
    tell(QStringLiteral("Cannot save image"),
         QStringLiteral("%1 could not be written:\n%2").arg(QFileInfo(path).fileName(), error));
    emit imageFailed(path, error);
    return false;
}
