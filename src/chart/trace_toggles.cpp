#include "chart/trace_toggles.h"

#include "log/number_text.h"
#include "traces/page_traces.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cvtlog {

QString length_text(std::size_t timeAxisLength)
{
    return QStringLiteral("length : ") + number_text(double(timeAxisLength) * 0.1 - 0.1, 2)
           + QStringLiteral(" sec");
}

} // namespace cvtlog

namespace {

// The side of a toggle's colour swatch, in device-independent pixels.
constexpr int swatchSide = 12;

// A square of the trace's colour, drawn at twice the size so that it stays crisp on
// high-density screens; a grey rim keeps the pale colours apart from the background.
QIcon swatch(QRgb colour)
{
    constexpr int ratio = 2;
    QPixmap pixmap(swatchSide * ratio, swatchSide * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(QColor::fromRgb(colour));
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 0));
    painter.drawRect(QRectF(0.25, 0.25, swatchSide - 0.5, swatchSide - 0.5));
    return QIcon(pixmap);
}

} // namespace

TraceToggles::TraceToggles(std::shared_ptr<const cvtlog::LogSeries> series, QWidget *page)
    : QObject(page)
    , m_traces(std::make_unique<const cvtlog::PageTraces>(series))
{
    const std::vector<cvtlog::Trace> &pageTraces = m_traces->all();

    m_lengthLabel = new QLabel(cvtlog::length_text(series->x.size()), page);
    m_lengthLabel->setObjectName(QStringLiteral("lengthLabel"));
    QVBoxLayout *moreLayout = nullptr;
    if (m_traces->extraCount() > 0) {
        m_moreChannels = new QGroupBox(QStringLiteral("More channels"), page);
        m_moreChannels->setObjectName(QStringLiteral("moreChannels"));
        moreLayout = new QVBoxLayout(m_moreChannels);
    }

    for (const auto &trace : pageTraces) {
        auto *group = new QButtonGroup(page);
        group->setObjectName(trace.groupName());
        group->setExclusive(false);
        m_groups.push_back(group);
    }
    for (const auto &trace : pageTraces) {
        auto *toggle = new QRadioButton(QString::fromUtf8(trace.toggleCaption), page);
        toggle->setObjectName(trace.toggleName());
        // Radio buttons of one parent would otherwise uncheck each other.
        toggle->setAutoExclusive(false);
        toggle->setChecked(!trace.isExtra());
        if (trace.isExtra())
            moreLayout->addWidget(toggle);
        // The label trace draws nothing: it has no colour to show.
        if (!trace.isLabel()) {
            toggle->setIcon(swatch(trace.colour));
            toggle->setIconSize(QSize(swatchSide, swatchSide));
        }
        m_toggles.push_back(toggle);
    }
    for (const auto &trace : pageTraces)
        group(trace)->addButton(toggle(trace));
    for (const auto &trace : pageTraces) {
        connect(group(trace), &QButtonGroup::buttonClicked, this,
                [this, &trace] { emit traceToggled(trace, toggle(trace)->isChecked()); });
    }
}

TraceToggles::~TraceToggles() = default;

QRadioButton *TraceToggles::toggle(const cvtlog::Trace &trace) const
{
    return m_toggles.at(std::size_t(trace.row - 1));
}

QButtonGroup *TraceToggles::group(const cvtlog::Trace &trace) const
{
    return m_groups.at(std::size_t(trace.row - 1));
}
