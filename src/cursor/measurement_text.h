#pragma once

#include "cursor/extra_measurement.h"
#include "log/measurement.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

// A measurement as the page shows it, A and B in the roles the user gave them. Where A
// lies after B the values at the ends, their times and the changes run from A to B, so
// delta and dt are negative for a rising trace; minimum, maximum, mean and gaps are the
// span's either way.
struct AbMeasurement
{
    std::size_t a = 0; // the samples read at A and at B
    std::size_t b = 0;
    double tA = 0.0; // their times (index x 0.1)
    double tB = 0.0;
    std::array<cvtlog::TraceMeasurement, cvtlog::dataChannels.size()> traces {};
    // The page's extra channels after the nine, in its log's order (a compared log's
    // measurement: the page's channels, each present where the compared log has it).
    std::vector<ExtraMeasurement> extra;
    std::optional<cvtlog::ExactDecimal> loggedA; // the log's own TIME (tenths) of the records read
    std::optional<cvtlog::ExactDecimal> loggedB;

    double dt() const { return tB - tA; }
    // The log's own time between A and B in tenths, exactly, where its clock ran
    // otherwise than the chart's count of samples; nullopt where they agree or there is
    // no clock.
    std::optional<cvtlog::ExactDecimal> loggedDtWhereDifferent() const
    {
        if (!loggedA || !loggedB)
            return std::nullopt;
        const cvtlog::ExactDecimal logged = *loggedB - *loggedA;
        if (logged.wholeValue() == static_cast<long long>(b) - static_cast<long long>(a))
            return std::nullopt;
        return logged;
    }
};

AbMeasurement abMeasurement(const cvtlog::Measurement &measurement, bool aAfterB,
                            std::vector<ExtraMeasurement> extra = {});

// A compared log's measurement between the times of the same two lines A and B, each
// time moved by the compared log's offset (cvtlog::compared_span()). values: over the
// part of the span that lies in the compared log, its ends moved to the log's first or
// last sample; nullopt where none of it does. aInside, bInside: whether A's and B's times
// read a sample of the compared log (where not, its value at that end is no value).
struct ComparedAbMeasurement
{
    std::optional<AbMeasurement> values;
    bool aInside = false;
    bool bInside = false;
};

// The measurement as tab-separated text for a spreadsheet: a header row, a row with the
// times (tA, tB, dt under "at A", "at B", "delta", unit s), then one row per data trace
// in the trace table's order with its name and unit; the times with one decimal (as
// sample_time_text() writes them), every value in full precision
// (shortest round-trip text, nan for NaN), gaps always given; then a row per extra
// channel as the nine's. Lines end in '\n'.
QString measurementTsv(const AbMeasurement &measurement);

// The rows a comparison adds to that text: the compared log's time row, then per data
// trace its row and the difference of the means (compared less own), each named by the
// trace and the log ("VSS after", "VSS after \u2212 before"); the compared log's times
// are its own samples'; a value the compared log has not (outside its samples) is an
// empty field, as is every value of an extra channel the compared log has not. Lines end
// in '\n'.
QString comparedMeasurementTsv(const AbMeasurement &own, const ComparedAbMeasurement &compared,
                               const QString &ownName, const QString &comparedName);
