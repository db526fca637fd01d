#pragma once

#include "log/launches.h"

#include <QObject>

#include <vector>

class QGraphicsRectItem;

namespace plot {
class ViewBox;
}

// The launches of a page as bands behind the curves of its chart: a light band across
// each launch, its shifting samples' span (first to last) a shade darker. The bands lie
// in the scene just above the watermark and under every view, over the main view's
// plotting rectangle, and follow its time window.
//
// The items belong to the scene (one group item holds them all) and are there only while
// the bands are shown; the bands delete them when hidden or changed, never on their own
// going, since the scene may already be gone then.
class LaunchBands : public QObject
{
    Q_OBJECT
public:
    LaunchBands(plot::ViewBox *mainView, QObject *parent = nullptr);

    void setLaunches(const std::vector<cvtlog::Launch> &launches);
    void setVisible(bool visible);
    bool isVisible() const;
    // The band items while the bands are shown, launch by launch: the launch's band, then
    // its shifting span where it has one.
    const std::vector<QGraphicsRectItem *> &items() const { return m_items; }

private:
    void rebuild();
    void place();

    plot::ViewBox *m_view;
    QGraphicsRectItem *m_group = nullptr;
    std::vector<QGraphicsRectItem *> m_items;
    // Per item the span it covers, in samples (first, last).
    std::vector<std::pair<std::size_t, std::size_t>> m_spans;
    std::vector<cvtlog::Launch> m_launches;
    bool m_visible = false;
};
