#pragma once

#include "page/page_state.h"

class TraceChart;
class TraceToggles;

// What a page's state holds of its log's extra channels, kept by channel
// name (PageState::extraShown, extraVerticalRanges): written from the toggles and the
// chart, and given back to them, a channel the page's log has not passed over.
void saveExtraChannels(const TraceToggles &toggles, const TraceChart &chart, PageState &state);
// The toggles are clicked where they differ, so that every view of the channels
// follows as it follows a user's click.
void restoreExtraShown(const PageState &state, const TraceToggles &toggles);
void restoreExtraRanges(const PageState &state, const TraceChart &chart);
