// The commands a page offers the window beyond its own: the chart's.
#include "page/log_page.h"

#include "chart/trace_chart.h"

QList<QAction *> LogPage::chartActions() const
{
    return {m_chart->showWholeLogAction(), m_chart->fitToViewAction(), m_chart->keepFittingAction(),
            m_chart->zoomInAction(),       m_chart->zoomOutAction(),   m_chart->panBackAction(),
            m_chart->panForwardAction()};
}
