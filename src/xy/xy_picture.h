#pragma once

#include "log/series.h"
#include "plot/view_range.h"
#include "xy/xy_binning.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace xy {

// A choice of X, Y or colour: a channel of the log by name (one of the nine or an extra
// channel), or, for the colour alone, time or one colour.
struct XyChoice
{
    enum Kind { Channel, Time, OneColour };
    Kind kind = Channel;
    std::string channel; // the channel's name, for Channel

    friend bool operator==(const XyChoice &, const XyChoice &) = default;
};

// The values of the channel a choice names in a log; nullptr for time and one colour, and
// where the log has no channel of that name.
const std::vector<double> *choiceValues(const cvtlog::LogSeries &series, const XyChoice &choice);

// What a shift-curve picture is made of: the logs, the choice of X, Y and colour, the
// samples of each log, and the plotting rectangle in device pixels. Fitted, the ranges fit
// the shown samples of both logs; otherwise they are xRange and yRange. A compared log
// without the channels of X and Y shows no samples.
struct XyRequest
{
    std::shared_ptr<const cvtlog::LogSeries> series;
    std::shared_ptr<const cvtlog::LogSeries> compared;
    XyChoice x {XyChoice::Channel, "VSS"};
    XyChoice y {XyChoice::Channel, "RPM"};
    XyChoice colour {XyChoice::Channel, "TPS"};
    std::pair<std::size_t, std::size_t> samples;
    std::pair<std::size_t, std::size_t> comparedSamples;
    bool fitting = true;
    plot::Range xRange {0.0, 1.0};
    plot::Range yRange {0.0, 1.0};
    QSize pixels {1, 1};
    double ratio = 1.0;

    XySamples ownSelection() const;
    XySamples comparedSelection() const;
};

// A finished picture: the summaries it was made from, its ranges, the range its colours
// span, the bins of the page's own samples (to find the sample under the pointer) and
// the image, in device pixels with the request's ratio.
struct XyPicture
{
    XyRequest request;
    XySummary summary;
    XySummary comparedSummary;
    plot::Range xRange {0.0, 1.0};
    plot::Range yRange {0.0, 1.0};
    std::optional<plot::Range> colourRange;
    XyBins bins;
    QImage image;
};

// The summary indices of the last choice of X, Y and colour of each log, kept between
// pictures: a picture of the same choice reads only the blocks its selection covers.
// Safe to share between threads.
class XyIndexCache
{
public:
    std::shared_ptr<const XySummaryIndex> indexFor(const std::shared_ptr<const cvtlog::LogSeries> &series,
                                                   const XySamples &selection, int threads);
    // Drops the indices of other logs than these, and with them the logs.
    void keepOnly(const std::shared_ptr<const cvtlog::LogSeries> &own,
                  const std::shared_ptr<const cvtlog::LogSeries> &compared);

private:
    struct Entry
    {
        std::shared_ptr<const cvtlog::LogSeries> series;
        std::shared_ptr<const XySummaryIndex> index;
    };
    std::mutex m_mutex;
    Entry m_entries[2];
    int m_next = 0;
};

// The colour a sample of the page's own log is drawn in with no colour trace.
QRgb oneColourRgb();
// The colour of the compared log's outlines.
QRgb comparedOutlineRgb();

// Makes the picture of request; threads as for binSamples(), reuse: bins whose memory the
// new ones take over. Returns nullopt as soon as superseded() says the picture is no
// longer wanted (checked between its steps).
//
// The colours of a channel span its range over the whole log (the samples the whole log
// would show), so that a value keeps its colour whatever part of the log is shown; by
// time they span the shown samples' times.
std::optional<XyPicture> makePicture(const XyRequest &request, XyIndexCache &cache, int threads, XyBins reuse = {},
                                     const std::function<bool()> &superseded = {});

} // namespace xy
