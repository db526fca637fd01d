#pragma once

#include "log/derived/producer.h"
#include "log/series.h"

#include <span>
#include <string_view>

// The channels made from others once a log is read. A new derived channel is a producer
// in this folder and its line in the registration list (derived_channels.cpp); its
// output lands in LogSeries::extra with kind Derived, unless it is one of the fixed
// channels (ms2, revs2, irr), whose fields it fills.
namespace cvtlog::derived {

// The producers, in the order they run.
std::span<const Producer *const> producers();

// Whether a producer makes a channel of this name.
bool isDerivedName(std::string_view name);

// Runs every producer on a read log. time is the records' TIME as logged, laid out as the
// channels are. A producer that reads a channel the log lacks makes nothing.
void deriveChannels(LogSeries &series, std::span<const double> time);

} // namespace cvtlog::derived
