/*
 * Turns a request for a shift-curve picture into an image with one grid cell per device pixel.
 * makePicture() drives the work: the chosen channels become selections of samples, cached indices
 * summarize these, the summaries settle the axis and colour ranges, and only then can the samples
 * be binned and painted. The cache outlives a single picture and guards its two entries with a
 * mutex, while everything else is local to the call. Selections hold bare pointers into a log's
 * vectors, so the request's shared pointers must keep the logs alive while they are in use.
 */
#include "xy/xy_picture.h"

#include "log/channels.h"

#include <algorithm>
#include <cmath>

namespace xy {

namespace {

// A sample stands out as a dot about this many logical pixels wide.
constexpr double dotSize = 3.0;

XySamples selectionOf(const cvtlog::LogSeries &series, const XyRequest &request, std::pair<std::size_t, std::size_t> samples)
{
    const std::vector<double> *x = choiceValues(series, request.x);
    const std::vector<double> *y = choiceValues(series, request.y);
    const std::vector<double> *colour = choiceValues(series, request.colour);
    // Time and one colour have no values either, so a missing colour vector empties the selection
    // only where a channel was asked for.
    if (!x || !y || (request.colour.kind == XyChoice::Channel && !colour))
        return XySamples {};
    XySamples s;
    s.x = x->data();
    s.y = y->data();
    s.colour = colour ? colour->data() : nullptr;
    s.byTime = request.colour.kind == XyChoice::Time;
    // Clamped so that the range neither leaves the log nor runs backwards: in a log of 100
    // samples, 40 to 250 becomes 40 to 100, and 120 to 90 becomes the empty 100 to 100.
    s.begin = std::min(samples.first, series.size());
    s.end = std::min(std::max(samples.first, samples.second), series.size());
    return s;
}

} // namespace

const std::vector<double> *choiceValues(const cvtlog::LogSeries &series, const XyChoice &choice)
{
    if (choice.kind != XyChoice::Channel)
        return nullptr;
    // The built-in channels are tried first, so an extra channel of the same name is not reached.
    if (const int channel = cvtlog::channelIndex(choice.channel); channel >= 0)
        return &(series.*(cvtlog::channels[std::size_t(channel)].series));
    for (const cvtlog::SeriesColumn &column : series.extra) {
        if (column.name == choice.channel)
            return &column.values;
    }
    return nullptr;
}

XySamples XyRequest::ownSelection() const
{
    return selectionOf(*series, *this, samples);
}

XySamples XyRequest::comparedSelection() const
{
    if (!compared)
        return XySamples {};
    // Drawn in one colour: its samples need finite X and Y only.
    XyRequest outlines = *this;
    // With the page's colour channel kept, a compared log that lacks it would give an empty
    // selection.
    outlines.colour = XyChoice {XyChoice::OneColour, {}};
    XySamples s = selectionOf(*compared, outlines, comparedSamples);
    s.colour = nullptr;
    s.byTime = false;
    return s;
}

std::shared_ptr<const XySummaryIndex> XyIndexCache::indexFor(const std::shared_ptr<const cvtlog::LogSeries> &series,
                                                              const XySamples &selection, int threads)
{
    {
        const std::lock_guard lock(m_mutex);
        for (const Entry &entry : m_entries) {
            if (entry.series == series && entry.index && entry.index->isFor(selection))
                return entry.index;
        }
    }
    // Made outside the lock: a picture that only reads another index need not wait.
    XySamples whole = selection;
    // Widened to the whole log, so that the index still serves when only the selected part
    // changes.
    whole.begin = 0;
    whole.end = series->size();
    auto index = std::make_shared<const XySummaryIndex>(whole, threads);
    const std::lock_guard lock(m_mutex);
    // The entry of this log is replaced; the other log's is kept.
    Entry *slot = nullptr;
    // Searched afresh, since another thread may have changed the entries while the lock was
    // released.
    for (Entry &entry : m_entries) {
        if (entry.series == series)
            slot = &entry;
    }
    if (!slot) {
        slot = &m_entries[m_next];
        // Logs without an entry take the slots in turn: 0, 1, then 0 again.
        m_next = (m_next + 1) % 2;
    }
    *slot = Entry {series, index};
    return index;
}

// An index already handed out lives on with its holder; only the cache's own reference goes.
void XyIndexCache::keepOnly(const std::shared_ptr<const cvtlog::LogSeries> &own,
                            const std::shared_ptr<const cvtlog::LogSeries> &compared)
{
    const std::lock_guard lock(m_mutex);
    for (Entry &entry : m_entries) {
        if (entry.series != own && entry.series != compared)
            entry = Entry {};
    }
}

QRgb oneColourRgb()
{
    return qRgb(0x1f, 0x4e, 0x9a);
}

QRgb comparedOutlineRgb()
{
    return qRgb(0x70, 0x70, 0x70);
}

std::optional<XyPicture> makePicture(const XyRequest &request, XyIndexCache &cache, int threads, XyBins reuse,
                                     const std::function<bool()> &superseded)
{
    // An empty superseded means never stop; calling it unchecked would throw.
    const auto stop = [&superseded] { return superseded && superseded(); };
    // A log no longer shown is not kept alive by its index.
    cache.keepOnly(request.series, request.compared);
    XyPicture picture;
    picture.request = request;
    const XySamples own = request.ownSelection();
    const std::shared_ptr<const XySummaryIndex> index = cache.indexFor(request.series, own, threads);
    picture.summary = index->summarize(own);
    const XySamples compared = request.comparedSelection();
    // A compared log without the channels chosen has nothing to show.
    if (request.compared && compared.x)
        picture.comparedSummary = cache.indexFor(request.compared, compared, threads)->summarize(compared);
    if (stop())
        return std::nullopt;

    picture.xRange = request.xRange;
    picture.yRange = request.yRange;
    // Fitted to both logs' samples, so that neither lies outside the view.
    const std::optional<plot::Range> xBounds = plot::united(picture.summary.x, picture.comparedSummary.x);
    const std::optional<plot::Range> yBounds = plot::united(picture.summary.y, picture.comparedSummary.y);
    // Both axes are fitted or neither is: where one has no bounds, the request's ranges stand.
    if (request.fitting && xBounds && yBounds) {
        picture.xRange = plot::fittedRange(*xBounds, 0.02);
        picture.yRange = plot::fittedRange(*yBounds, 0.02);
    }
    if (request.colour.kind == XyChoice::Time) {
        picture.colourRange = picture.summary.colour;
    } else if (request.colour.kind == XyChoice::Channel && picture.summary.shown) {
        // The index spans the whole log, so it can answer this too without a second one being
        // built.
        XySamples whole = own;
        whole.begin = 0;
        whole.end = request.series->size();
        picture.colourRange = index->summarize(whole).colour;
    }

    const XyGrid grid {picture.xRange, picture.yRange, std::max(1, request.pixels.width()),
                       std::max(1, request.pixels.height())};
    picture.bins = binSamples(own, grid, threads, std::move(reuse));
    if (stop())
        return std::nullopt;
    // At ratio 1.5 this is 4.5, rounded to 5 device pixels; small ratios stop at 2.
    const int dot = std::max(2, int(std::lround(dotSize * request.ratio)));
    std::vector<QRgb> pixels = paintBins(picture.bins, picture.colourRange, oneColourRgb(), dot);
    if (request.compared && compared.x) {
        // The compared log's samples as outlines where the page's own leave the canvas
        // white: its points stay in front, and either log's shape stays readable.
        const XyBins comparedBins = binSamples(compared, grid, threads);
        if (stop())
            return std::nullopt;
        // The second size stays one below the first: 3 and 2 at ratio 1, 6 and 5 at ratio 2.
        const int outer = std::max(3, int(std::lround(3.0 * request.ratio)));
        const std::vector<std::uint8_t> outline = outlineMask(comparedBins, outer, outer - 1);
        const QRgb white = qRgb(0xff, 0xff, 0xff);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Both logs are binned on the same grid, so i is the same pixel in each. Exact white
            // counts as free, which ties this test to the background paintBins() leaves.
            if (outline[i] && pixels[i] == white)
                pixels[i] = comparedOutlineRgb();
        }
    }
    picture.image = QImage(grid.width, grid.height, QImage::Format_RGB32);
    for (int row = 0; row < grid.height; ++row)
        std::copy_n(pixels.data() + std::size_t(row) * std::size_t(grid.width), grid.width,
                    reinterpret_cast<QRgb *>(picture.image.scanLine(row)));
    picture.image.setDevicePixelRatio(request.ratio);
    return picture;
}

} // namespace xy
