#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QString>

// The legend of a chart laid over another log: a small box naming the page's own log
// beside a solid line and the compared log beside a dashed one. An item of the scene;
// the chart places it in a row of its own above the plotting rectangle, at its right.
// It takes no mouse buttons.
class ChartLegend : public QGraphicsItem
{
public:
    ChartLegend(const QString &ownName, const QString &comparedName, const QFont &font);

    const QString &ownName() const { return m_own; }
    const QString &comparedName() const { return m_compared; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString m_own;
    QString m_compared;
    QFont m_font;
    QRectF m_rect;
};
