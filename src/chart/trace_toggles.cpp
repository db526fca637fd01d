#include "chart/trace_toggles.h"

#include "chart/log_tab.h"
#include "chart/trace_table.h"
#include "log/number_text.h"
#include "plot/view_box.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

namespace cvtlog {

QString length_text(std::size_t timeAxisLength)
{
    return QStringLiteral("length : ") + number_text(double(timeAxisLength) * 0.1 - 0.1, 2)
           + QStringLiteral(" sec");
}

} // namespace cvtlog

void LogTab::build_toggles()
{
    using cvtlog::traceTable;

    lengthLabel = new QLabel(cvtlog::length_text(series->x.size()), this);
    lengthLabel->setObjectName(QStringLiteral("lengthLabel"));

    // Each toggle sits alone in a non-exclusive group, so a click flips it on its own.
    for (const auto &trace : traceTable) {
        g[trace.row] = new QButtonGroup(this);
        g[trace.row]->setObjectName(QString::fromLatin1(trace.groupName));
        g[trace.row]->setExclusive(false);
    }
    for (const auto &trace : traceTable) {
        r[trace.row] = new QRadioButton(QString::fromLatin1(trace.toggleCaption), this);
        r[trace.row]->setObjectName(QString::fromLatin1(trace.toggleName));
        // Radio buttons of one parent would otherwise uncheck each other.
        r[trace.row]->setAutoExclusive(false);
        r[trace.row]->setChecked(true);
    }
    for (const auto &trace : traceTable)
        g[trace.row]->addButton(r[trace.row]);
    for (const auto &trace : traceTable) {
        const int row = trace.row;
        connect(g[row], &QButtonGroup::buttonClicked, this, [this, row] { trace_RB(row); });
    }
}

void LogTab::trace_RB(int row)
{
    // Hiding a view hides its curve (and, for the main view, every cursor line and
    // readout); the axes are not part of a view and stay.
    v[cvtlog::trace(row).view]->setVisible(r[row]->isChecked());
}
