#pragma once

#include "log/derived/producer.h"

namespace cvtlog::derived {

// ms2, revs2 and irr: the change of VSS, RPM and RR per second of TIME from each record
// to the next (rates_between). Elements 0 and 1 are zero: before the first record and at
// it there is no change.
extern const Producer ratesProducer;

} // namespace cvtlog::derived
