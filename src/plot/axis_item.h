#pragma once

#include <QGraphicsWidget>

#include <memory>

namespace plot {

class ViewBox;

// An axis beside a view: an axis line, tick marks on nice steps (1, 2, 5 x 10^k) with
// labels that never overlap or get clipped, and an optional coloured label. A left axis
// takes the view's y range, a bottom axis its x range, following every change. A left
// axis is as wide as its widest tick label needs, and tick labels are short (see
// tickLabels()), so an axis never takes the room of the view beside it.
class AxisItem : public QGraphicsWidget
{
    Q_OBJECT
public:
    explicit AxisItem(Qt::Edge edge, QGraphicsItem *parent = nullptr); // Qt::LeftEdge or Qt::BottomEdge
    ~AxisItem() override;

    void linkToView(ViewBox *view);
    ViewBox *linkedView() const;

    void setLabel(const QString &text, const QColor &color);
    QString label() const;
    void setPen(const QPen &pen);

    // The tick values drawn for the current range (for tests and tools).
    QList<double> tickValues() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    // Across the axis: room for the widest tick label and the label; along it: none needed.
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    class Private;
    std::unique_ptr<Private> d;
};

} // namespace plot
