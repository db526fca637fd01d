#pragma once

#include "launches/band_spans.h"
#include "log/launches.h"

#include <QObject>
#include <QRectF>

#include <optional>
#include <vector>

class QGraphicsItem;

namespace plot {
class ViewBox;
}

// The launches of a page as bands behind the curves of its chart: a light band across
// each launch, its shifting samples' span (first to last) a shade darker, and the
// launch's number at the band's top where it fits. The bands lie in the scene just above
// the watermark and under every view, over the main view's plotting rectangle, and follow
// its time window.
//
// One graphics item paints them all, and only those in view: a log of days has hundreds
// of thousands of launches, which as items of their own would cost seconds to make and
// each drag step a walk over all of them. The bands keep each launch's two spans and
// nothing else.
//
// The item belongs to the scene and is there only while the bands are shown (a hidden item
// would sort below the watermark in the scene's stacking order); the bands delete it when
// hidden, never on their own going, since the scene may already be gone then.
class LaunchBands : public QObject
{
    Q_OBJECT
public:
    LaunchBands(plot::ViewBox *mainView, QObject *parent = nullptr);

    void setLaunches(const std::vector<cvtlog::Launch> &launches);
    void setVisible(bool visible);
    bool isVisible() const;

    // The item that paints the bands while they are shown, else null.
    QGraphicsItem *item() const;
    std::size_t count() const { return m_launches.size(); }
    // In scene coordinates, held to the plotting rectangle: launch i's band, and its
    // shifting span where it has one.
    QRectF launchRect(std::size_t i) const;
    std::optional<QRectF> shiftingRect(std::size_t i) const;

private:
    class Item;
    QRectF rectOf(std::pair<std::size_t, std::size_t> span) const;
    void place();

    plot::ViewBox *m_view;
    Item *m_item = nullptr;
    BandSpans m_launches;
    BandSpans m_shifting;
    // Per launch, its shifting span's index in m_shifting, or none.
    std::vector<std::optional<std::size_t>> m_shiftingOf;
    bool m_visible = false;
};
