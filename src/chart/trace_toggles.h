#pragma once

#include "traces/trace_table.h"

#include "log/series.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class QWidget;

namespace cvtlog {

class PageTraces;

// "length : 10.0 sec" for a time axis of 101 elements: (M * 0.1 - 0.1) in double
// precision, shown with two decimals.
QString length_text(std::size_t timeAxisLength);

} // namespace cvtlog

// The side column of a page: a label with the log's length and one toggle per trace,
// all checked at first, each data trace's with a small swatch of its colour. Each toggle sits alone in a non-exclusive button group, so a
// click flips it on its own; only clicks change them.
//
// The log's extra channels (cvtlog::PageTraces) have their toggles in a box of their own,
// "More channels", which the page lays out under the nine's; they are unchecked at first.
// A log without extras has no such box.
//
// The toggles, their widgets and groups are Qt children of `page`, which lays the widgets
// out and takes them all with it.
class TraceToggles : public QObject
{
    Q_OBJECT
public:
    TraceToggles(std::shared_ptr<const cvtlog::LogSeries> series, QWidget *page);
    ~TraceToggles() override;

    // The page's traces the toggles stand for; the traces traceToggled() names are these.
    const cvtlog::PageTraces &traces() const { return *m_traces; }
    QLabel *lengthLabel() const { return m_lengthLabel; }
    // The box of the extra channels' toggles (object "moreChannels"); nullptr without extras.
    QGroupBox *moreChannels() const { return m_moreChannels; }
    QRadioButton *toggle(const cvtlog::Trace &trace) const;
    QButtonGroup *group(const cvtlog::Trace &trace) const;

signals:
    // A trace's toggle was clicked: whether the trace is now to be shown.
    void traceToggled(const cvtlog::Trace &trace, bool shown);

private:
    std::unique_ptr<const cvtlog::PageTraces> m_traces;
    QLabel *m_lengthLabel = nullptr;
    QGroupBox *m_moreChannels = nullptr;
    std::vector<QRadioButton *> m_toggles;   // by trace row - 1
    std::vector<QButtonGroup *> m_groups;    // by trace row - 1
};
