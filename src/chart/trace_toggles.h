#pragma once

#include "traces/trace_table.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <vector>

class QButtonGroup;
class QLabel;
class QRadioButton;
class QWidget;

namespace cvtlog {

// "length : 10.0 sec" for a time axis of 101 elements: (M * 0.1 - 0.1) in double
// precision, shown with two decimals.
QString length_text(std::size_t timeAxisLength);

} // namespace cvtlog

// The side column of a page: a label with the log's length and one toggle per trace,
// all checked at first, each data trace's with a small swatch of its colour. Each toggle sits alone in a non-exclusive button group, so a
// click flips it on its own; only clicks change them.
//
// The toggles, their widgets and groups are Qt children of `page`, which lays the widgets
// out and takes them all with it.
class TraceToggles : public QObject
{
    Q_OBJECT
public:
    TraceToggles(std::size_t timeAxisLength, QWidget *page);
    ~TraceToggles() override;

    QLabel *lengthLabel() const { return m_lengthLabel; }
    QRadioButton *toggle(const cvtlog::Trace &trace) const;
    QButtonGroup *group(const cvtlog::Trace &trace) const;

signals:
    // A trace's toggle was clicked: whether the trace is now to be shown.
    void traceToggled(const cvtlog::Trace &trace, bool shown);

private:
    QLabel *m_lengthLabel = nullptr;
    std::vector<QRadioButton *> m_toggles;   // by trace row - 1
    std::vector<QButtonGroup *> m_groups;    // by trace row - 1
};
