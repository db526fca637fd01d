#pragma once

#include "plot/view_box.h"
#include "pulls/pulls_picture.h"

#include <QGraphicsObject>
#include <QImage>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

namespace pulls {

// Every log's pulls in one item of a view: the logs in order, each log's median over its
// own curves; the view fits its range to all of them.
//
// The lines are drawn into a picture on Qt's thread pool whenever they, the view's range
// or its size change (one picture at a time, the latest request wins, one replaced while
// it is drawn is given up), and the item paints that picture: the GUI thread's cost
// follows the view's pixels, however many curves there are. Until a new picture comes,
// one of the same lines is painted moved and scaled to where its data now lies; one of
// earlier lines stays where it was.
class PullsItem : public QGraphicsObject, public plot::FittableItem
{
    Q_OBJECT
public:
    using Lines = std::shared_ptr<const std::vector<PullLines>>;

    explicit PullsItem(QGraphicsItem *parent = nullptr);
    ~PullsItem() override;

    void setLines(Lines lines);
    const std::vector<PullLines> &lines() const { return *m_lines; }

    // The picture painted is of the current lines and the view as it is now.
    bool isPictureCurrent() const;

    bool dataBounds(plot::Range *x, plot::Range *y) const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // The first picture of the lines last set is painted from now on (or there is nothing
    // to draw them on).
    void linesDrawn();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    struct Shared;
    struct Picture
    {
        QImage image;
        PullsFrame frame;
        std::uint64_t lines = 0;
    };

    // The frame of the view as the first graphics view of the scene shows it.
    PullsFrame currentFrame() const;
    // Asks for a picture of the current lines unless one for frame is shown or drawn; it
    // starts from the event loop, in the frame of that moment.
    void request(const PullsFrame &frame);
    void startPending();
    void delivered(std::uint64_t generation, Picture picture);

    Lines m_lines;
    std::uint64_t m_linesGeneration = 0;
    QRectF m_bounds;
    plot::ViewTracker m_tracker;
    std::shared_ptr<Shared> m_shared;
    Picture m_picture;
    // A picture is asked for (m_pending), and one is being drawn (m_running) of these.
    bool m_pending = false;
    bool m_running = false;
    PullsFrame m_runningFrame;
    std::uint64_t m_runningLines = 0;
    QTimer m_start;
};

} // namespace pulls
