#pragma once

#include <QString>

#include <cstddef>

namespace cvtlog {

// "length : 10.0 sec" for a time axis of 101 elements: (M * 0.1 - 0.1) in double
// precision, shown with two decimals.
QString length_text(std::size_t timeAxisLength);

} // namespace cvtlog
