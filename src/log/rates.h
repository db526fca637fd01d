#pragma once

namespace cvtlog {

// What the rates of one record are derived from.
struct RateInputs
{
    double time; // a difference of 10 is one second
    double vss;  // km/h
    double rpm;  // revolutions per minute
    double rr;
};

struct Rates
{
    double ms2;   // change of VSS in m/s per second
    double revs2; // change of RPM in revolutions per second per second
    double irr;   // change of RR per second
};

// The rates from the previous record to the current one. Each is the difference, then its
// unit's division, then the division by the TIME step in seconds, in exactly this order,
// so that the results match other tools bit for bit. A step of exactly zero seconds
// (equal TIMEs, or a step whose tenth underflows) gives zero rates, never inf or nan.
inline Rates rates_between(const RateInputs &previous, const RateInputs &current)
{
    const double seconds = (current.time - previous.time) / 10;
    if (seconds == 0.0)
        return {0.0, 0.0, 0.0};
    return {((current.vss - previous.vss) / 3.6) / seconds, ((current.rpm - previous.rpm) / 60) / seconds,
            (current.rr - previous.rr) / seconds};
}

} // namespace cvtlog
