/*
 * Works out each log's curves and median on the thread pool, has them drawn, and finds the curve
 * under the pointer. New logs, another channel or the tick box set m_stale and call request(),
 * which waits for showEvent() while the view is hidden. The task fills an Answer, which the
 * finished handler splits on the GUI thread: the pulls go to m_shown for the counts and for
 * curveAt(), the lines to the PullsItem. When the item reports them drawn, m_drawing falls and
 * curvesShown goes out. The task reads no widget, just a shared snapshot of the logs and copied
 * choices.
 */
#include "pulls/pulls_view.h"

#include "log/channels.h"
#include "plot/axis_item.h"
#include "plot/plot_item.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"
#include "traces/trace_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QThreadPool>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <new>

namespace pulls {

namespace {

// How near a curve the pointer must come to name or choose it.
constexpr double pickPixels = 5.0;

// A curve's values as lines in (seconds, value), cut where a value is no number.
void appendLines(std::vector<QPolygonF> &lines, long long firstTenth, const std::vector<double> &values)
{
    std::size_t i = 0;
    while (i < values.size()) {
        if (std::isnan(values[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < values.size() && !std::isnan(values[end]))
            ++end;
        // The run [i, end) holds numbers only. With firstTenth -10, the values 1, 2, NaN, 4 give
        // one line (-1.0, 1), (-0.9, 2) and another of the single point (-0.7, 4); empty or
        // all-NaN values add no line.
        QPolygonF line(qsizetype(end - i));
        QPointF *out = line.data();
        // k is made signed before the sum, since a negative firstTenth would wrap in unsigned
        // arithmetic. Dividing a whole number of tenths keeps rounding from piling up along the
        // curve.
        for (std::size_t k = i; k < end; ++k)
            *out++ = QPointF(double(firstTenth + (long long)k) / 10.0, values[k]);
        lines.push_back(std::move(line));
        i = end;
    }
}

} // namespace

// Called both from the pool's task and from the GUI thread for the legend, so it must stay free of
// changing state.
QPen pullPen(std::size_t log, bool median)
{
    static const QColor colours[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0xd9, 0x48, 0x1c), QColor(0x2a, 0x9d, 0x3a),
                                     QColor(0x8e, 0x44, 0xad), QColor(0x00, 0x8b, 0x8b), QColor(0xb8, 0x86, 0x0b),
                                     QColor(0xc2, 0x18, 0x5b), QColor(0x55, 0x55, 0x55)};
    // The eight colours repeat: log 8 has log 0's colour again, but dashed.
    QColor colour = colours[log % std::size(colours)];
    if (!median)
        colour.setAlpha(110);
    QPen pen(colour, median ? 3.0 : 1.0);
    // The painter's transform maps data units to pixels, so without a cosmetic pen the line's
    // width would be scaled along with the axes.
    pen.setCosmetic(true);
    if (log > 0)
        pen.setStyle(Qt::DashLine);
    return pen;
}

struct PullsView::Answer
{
    std::vector<LogPulls> pulls;
    // Set even in an empty Answer, so that the item gets an empty list and not a null pointer,
    // which its lines() would dereference.
    std::shared_ptr<std::vector<PullLines>> lines = std::make_shared<std::vector<PullLines>>();
};

PullsView::PullsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pullsView"));
    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("pullsChannel"));
    // Entries are added in the order of cvtlog::channels, as request() uses the chosen index
    // directly as the channel's.
    for (std::size_t i = 0; i < cvtlog::channels.size(); ++i)
        m_channel->addItem(QString::fromUtf8(cvtlog::traceOfChannel(i).toggleCaption));
    m_channel->setCurrentIndex(int(cvtlog::channelIndex("VSS")));
    m_fullThrottle = new QCheckBox(QStringLiteral("Full throttle only"), this);
    m_fullThrottle->setObjectName(QStringLiteral("pullsFullThrottle"));
    m_fullThrottle->setToolTip(QStringLiteral("Only the launches with a shift RPM, as the summary counts them"));
    m_fullThrottle->setChecked(true);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("pullsCounts"));
    m_counts->setTextFormat(Qt::RichText);

    m_plot = new plot::PlotWidget(this);
    m_plot->setObjectName(QStringLiteral("pullsPlot"));
    m_plot->setBackground(Qt::white);
    m_plotItem = new plot::PlotItem;
    m_plot->setCentralItem(m_plotItem);
    m_plotItem->axis(Qt::BottomEdge)->setLabel(QStringLiteral("s since the launch's start"), Qt::black);
    m_item = new PullsItem;
    m_plotItem->viewBox()->addItem(m_item);
    // m_drawing lets one curvesShown out for the lines handed over; a linesDrawn at another time
    // is ignored.
    connect(m_item, &PullsItem::linesDrawn, this, [this] {
        if (!m_drawing)
            return;
        m_drawing = false;
        emit curvesShown();
    });
    m_plot->viewport()->installEventFilter(this);
    connect(m_plot, &plot::PlotWidget::sceneClicked, this, [this](const QPointF &scenePos) {
        if (const std::optional<Hit> hit = curveAt(m_plot->mapFromScene(scenePos)))
            emit launchClicked(hit->log, hit->launch);
    });

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("<b>Pulls</b>"), this));
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Channel"), this));
    top->addWidget(m_channel);
    top->addWidget(m_fullThrottle);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_plot, 1);
    layout->addWidget(m_counts);

    // Connected after the first channel and tick are set, so that setting them up starts no
    // request.
    connect(m_channel, &QComboBox::currentIndexChanged, this, [this] {
        m_stale = true;
        request();
    });
    connect(m_fullThrottle, &QCheckBox::toggled, this, [this] {
        m_stale = true;
        request();
    });
}

// A task still running is not waited for: it holds its own share of the logs and never touches the
// view.
PullsView::~PullsView() = default;

plot::ViewBox *PullsView::viewBox() const
{
    return m_plotItem->viewBox();
}

void PullsView::setLogs(std::vector<PullsLog> logs)
{
    // A new vector replaces the old one instead of changing it, because a running task may still
    // be reading the old one.
    m_logs = std::make_shared<const std::vector<PullsLog>>(std::move(logs));
    m_stale = true;
    request();
}

bool PullsView::isBusy() const
{
    // The three follow one another without a gap: asked for but not started, being worked out,
    // being drawn. A stale view that is hidden stays busy until it is shown.
    return m_stale || m_watcher != nullptr || m_drawing;
}

void PullsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    request();
}

void PullsView::request()
{
    if (!m_stale || isHidden())
        return;
    m_stale = false;
    // A combo box with no choice gives -1, which is taken as channel 0.
    const std::size_t channel = std::size_t(std::max(0, m_channel->currentIndex()));
    const bool fullOnly = m_fullThrottle->isChecked();
    m_plotItem->axis(Qt::LeftEdge)->setLabel(m_channel->currentText(), Qt::black);
    // A watcher per request: an answer that comes late belongs to a watcher already gone.
    delete m_watcher;
    m_watcher = new QFutureWatcher<Answer>(this);
    auto *watcher = m_watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        if (watcher != m_watcher)
            return;
        Answer answer = watcher->future().takeResult();
        m_watcher = nullptr;
        watcher->deleteLater();
        m_shown = std::move(answer.pulls);
        QStringList counts;
        // Both sizes are checked because they can differ: m_shown is empty after a task ran out of
        // memory, and it may come from an earlier setLogs().
        for (std::size_t log = 0; log < m_shown.size() && log < m_logs->size(); ++log) {
            const std::size_t n = m_shown[log].curves.size();
            const QString what = m_fullThrottle->isChecked() ? (n == 1 ? QStringLiteral("pull") : QStringLiteral("pulls"))
                                                             : (n == 1 ? QStringLiteral("launch") : QStringLiteral("launches"));
            // The log's line in its colour and style, then its name: the view's legend.
            const QString line = log == 0 ? QStringLiteral("━━") : QStringLiteral("┅┅");
            counts += QStringLiteral("<span style=\"color:%1\">%2</span> %3: %4 %5")
                          .arg(pullPen(log, true).color().name(), line, (*m_logs)[log].name.toHtmlEscaped())
                          .arg(n)
                          .arg(what);
        }
        m_counts->setText(counts.join(QStringLiteral(", ")) + QStringLiteral("; the thick line is each log's median"));
        // Drawn on the pool: curvesShown once they are.
        m_drawing = true;
        m_item->setLines(std::move(answer.lines));
    });
    // The task holds the series alive however long it runs.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [shared = m_logs, channel, fullOnly] {
        const std::vector<PullsLog> &logs = *shared;
        Answer answer;
        try {
            const auto member = cvtlog::channels[channel].series;
            for (std::size_t log = 0; log < logs.size(); ++log) {
                LogPulls pulls;
                pulls.curves = pullCurves((*logs[log].series).*member, logs[log].spans, fullOnly);
                pulls.median = medianCurve(pulls.curves);
                PullLines lines;
                for (const PullCurve &curve : pulls.curves)
                    appendLines(lines.curves, curve.firstTenth, curve.values);
                appendLines(lines.median, pulls.median.firstTenth, pulls.median.values);
                lines.pen = pullPen(log, false);
                lines.medianPen = pullPen(log, true);
                answer.pulls.push_back(std::move(pulls));
                answer.lines->push_back(std::move(lines));
            }
        } catch (const std::bad_alloc &) {
            // Drops the logs already done, so the view shows no curves rather than some of them.
            answer = Answer();
        }
        return answer;
    }));
}

std::optional<PullsView::Hit> PullsView::curveAt(const QPoint &viewportPos) const
{
    const plot::ViewBox *view = viewBox();
    const QPointF at = view->mapSceneToView(m_plot->mapToScene(viewportPos));
    const plot::Range x = view->xRange();
    const plot::Range y = view->yRange();
    const double width = view->size().width();
    const double height = view->size().height();
    if (!(x.max > x.min) || !(y.max > y.min) || width <= 0.0 || height <= 0.0)
        return std::nullopt;
    std::optional<Hit> nearest;
    double best = pickPixels;
    // The logs drawn last lie on top: they win a tie.
    for (std::size_t log = m_shown.size(); log-- > 0;) {
        // The two scales are pixels per data unit, so distances come out in pixels on both axes:
        // 600 pixels over 12 s make 50 per second, and 0.1 s counts as 5. The best distance so far
        // is passed as the limit.
        const std::optional<CurveHit> hit = nearestCurve(m_shown[log].curves, at.x(), at.y(), width / (x.max - x.min),
                                                          height / (y.max - y.min), best);
        // Strictly nearer, while the loop runs from the last log down: if logs 2 and 0 are both 3
        // pixels away, log 2 is kept.
        if (hit && (!nearest || hit->distance < best)) {
            best = hit->distance;
            nearest = Hit {log, m_shown[log].curves[hit->curve].launch};
        }
    }
    return nearest;
}

QString PullsView::toolTipAt(const QPoint &viewportPos) const
{
    const std::optional<Hit> hit = curveAt(viewportPos);
    // m_shown can hold more logs than m_logs after a setLogs() with fewer, until the new answer
    // arrives.
    if (!hit || hit->log >= m_logs->size())
        return {};
    // Launches count from 0 in the code and from 1 for the reader: launch 0 is named "launch 1".
    return QStringLiteral("%1: launch %2").arg((*m_logs)[hit->log].name).arg(hit->launch + 1);
}

bool PullsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_plot->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(help->pos());
        // Away from the curves an earlier tip is taken down, or it would go on naming a curve the
        // pointer has left.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, m_plot->viewport());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pulls
