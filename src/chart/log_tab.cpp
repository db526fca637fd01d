#include "chart/log_tab.h"

#include "chart/trace_table.h"
#include "plot/plot_widget.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

LogTab::LogTab(std::shared_ptr<const cvtlog::LogSeries> series, QWidget *parent)
    : QWidget(parent)
    , series(std::move(series))
{
}

// Children are deleted by QWidget's destructor; the chart goes first so nothing can paint
// or reach the cursor bookkeeping while the page comes apart.
LogTab::~LogTab()
{
    readouts.clear();
    delete lineplot;
}

void LogTab::build_layout()
{
    m_grid = new QGridLayout(this);
    m_grid->addWidget(lineplot, 0, 0, 45, 30);
    m_grid->addWidget(lengthLabel, 0, 31, 1, 1);
    for (const auto &trace : cvtlog::traceTable)
        m_grid->addWidget(r[trace.row], trace.toggleRow, 31, 1, 1);
}

QString tab_title(const QString &path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    // 22 characters, not 22 UTF-16 units: a character outside the BMP is not split.
    qsizetype end = 0;
    for (int characters = 0; characters < 22 && end < name.size(); ++characters)
        end += name.at(end).isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate() ? 2 : 1;
    return name.left(end);
}
