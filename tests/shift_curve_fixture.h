#pragma once

#include "log/series.h"
#include "xy/shift_curve_view.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// A log whose shift curve is a line of samples, each a pixel of its own, and the wait for
// the view's picture.
namespace shift_curve_fixture {

// Record i: VSS i, RPM 1000 + 7 i (NaN every 17th from 5 on), TPS i mod 100: every sample
// a pixel of its own on the shift curve.
inline double value(const char *member, int i)
{
    const QByteArray m(member);
    if (m == "TIME")
        return double(i);
    if (m == "VSS")
        return double(i);
    if (m == "RPM")
        return i % 17 == 5 ? std::nan("") : 1000.0 + 7.0 * i;
    if (m == "TPS")
        return double(i % 100);
    return 1.0;
}

// The fixture's log as series, without reading: element k is record k - 1 (the first
// record twice), as the reader makes them.
inline std::shared_ptr<const cvtlog::LogSeries> fixtureSeries(int records)
{
    auto s = std::make_shared<cvtlog::LogSeries>();
    for (int k = 0; k <= records; ++k) {
        const int i = std::max(0, k - 1);
        s->x.push_back(k * 0.1);
        s->data_VSS.push_back(value("VSS", i));
        s->data_RPM.push_back(value("RPM", i));
        s->data_TPS.push_back(value("TPS", i));
        for (std::vector<double> *other : {&s->data_RR, &s->data_ALPHA, &s->data_VBAT, &s->data_ms2, &s->data_revs2,
                                           &s->data_irr, &s->WHITEforLabel})
            other->push_back(0.0);
    }
    return s;
}

// The view once the picture of everything asked of it is shown: made on the pool and
// handed back through the event loop, as the user waits for it.
inline xy::ShiftCurveView *settled(xy::ShiftCurveView *view)
{
    if (!QTest::qWaitFor([view] { return view->pictureCurrent(); }, 60000))
        QTest::qFail("the shift curve's picture was never made", __FILE__, __LINE__);
    return view;
}

} // namespace shift_curve_fixture
