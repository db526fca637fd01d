#pragma once

#include "log/series.h"
#include "pulls/pull_curves.h"
#include "pulls/pulls_item.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
template<typename T>
class QFutureWatcher;

namespace plot {
class PlotItem;
class PlotWidget;
class ViewBox;
}

namespace pulls {

// A log whose pulls the view lays over one another: its name, its series and its launches.
struct PullsLog
{
    QString name;
    std::shared_ptr<const cvtlog::LogSeries> series;
    std::vector<PullSpan> spans;
};

// A log's curves as the view holds them, with the median over them.
struct LogPulls
{
    std::vector<PullCurve> curves;
    MedianCurve median;
};

// The pulls of every log on the page laid over one another: each launch's curve of a
// channel (VSS at first, any of the traces) against the time since its own start, from
// 1 s before it to its end, in its log's colour (the first log's solid, the others'
// dashed), full-throttle pulls only (at first) or every launch, and each log's median
// curve drawn thicker. The curves are worked out on Qt's thread pool whenever the logs,
// the channel or the choice of launches change (the latest request wins), and only while
// the view is shown. Hovering a curve names its log and launch; a click on one sends
// launchClicked. The wheel zooms the time axis, a drag pans, the "A" button fits again.
class PullsView : public QWidget
{
    Q_OBJECT
public:
    explicit PullsView(QWidget *parent = nullptr);
    ~PullsView() override;

    // The logs in order, the page's own first.
    void setLogs(std::vector<PullsLog> logs);

    QComboBox *channelChoice() const { return m_channel; }
    QCheckBox *fullThrottleOnly() const { return m_fullThrottle; }
    QLabel *countsLabel() const { return m_counts; }
    plot::PlotWidget *plotWidget() const { return m_plot; }
    plot::ViewBox *viewBox() const;
    PullsItem *item() const { return m_item; }

    // The curves shown, per log in order, once worked out; isBusy() while they are, and
    // until they are drawn.
    const std::vector<LogPulls> &shown() const { return m_shown; }
    bool isBusy() const;

    // The log and launch of the curve nearest a point of the plot widget's viewport,
    // within a few pixels; what its tooltip names.
    struct Hit
    {
        std::size_t log = 0;
        std::size_t launch = 0;
    };
    std::optional<Hit> curveAt(const QPoint &viewportPos) const;
    QString toolTipAt(const QPoint &viewportPos) const;

signals:
    void launchClicked(std::size_t log, std::size_t launch);
    // New curves are drawn (shown() holds them).
    void curvesShown();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Answer;
    // Asks for the curves where they are out of date and the view is shown.
    void request();

    // Shared with the task that works the curves out: a long log's launches are not copied.
    std::shared_ptr<const std::vector<PullsLog>> m_logs = std::make_shared<const std::vector<PullsLog>>();
    std::vector<LogPulls> m_shown;
    bool m_stale = true;
    // The curves shown are not drawn yet.
    bool m_drawing = false;
    QComboBox *m_channel = nullptr;
    QCheckBox *m_fullThrottle = nullptr;
    QLabel *m_counts = nullptr;
    plot::PlotWidget *m_plot = nullptr;
    plot::PlotItem *m_plotItem = nullptr;
    PullsItem *m_item = nullptr;
    QFutureWatcher<Answer> *m_watcher = nullptr;
};

// The pen of log `log`'s curves: its colour, solid for the first log, dashed for others.
QPen pullPen(std::size_t log, bool median);

} // namespace pulls
