#include "test_support.h"

#include "log/launches.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <thread>

namespace {

// A long log of the same hundred samples over and over: ten standing, fifty of a pull at
// TPS 50 gaining 5 km/h a sample from 5 to 250 km/h with RPM 2000 + 10 a sample, then
// forty standing with the throttle lifted. Each pull is a launch from its first sample to
// its last: its speed gains more than the moving speed every sample, so it never settles.
constexpr std::size_t period = 100;
constexpr std::size_t pullFrom = 10;
constexpr std::size_t pullTo = 60;

std::shared_ptr<const cvtlog::LogSeries> repeatedPulls(std::size_t periods)
{
    auto series = std::make_shared<cvtlog::LogSeries>();
    const std::size_t n = periods * period;
    for (std::vector<double> *values : {&series->x, &series->data_VSS, &series->data_TPS, &series->data_RPM,
                                        &series->data_RR})
        values->reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = k % period;
        const bool pulling = j >= pullFrom && j < pullTo;
        series->x.push_back(double(k) * 0.1);
        series->data_VSS.push_back(pulling ? 5.0 * double(j - pullFrom + 1) : 0.0);
        series->data_TPS.push_back(pulling ? 50.0 : 0.0);
        series->data_RPM.push_back(pulling ? 2000.0 + 10.0 * double(j) : 900.0);
        series->data_RR.push_back(2.0);
    }
    return series;
}

// Worked out by hand from the rules for one period: below full throttle no sample is
// shifting, and the peaks are the pull's last sample.
cvtlog::Launch launchOfPeriod(std::size_t p)
{
    cvtlog::Launch launch;
    launch.start = p * period + pullFrom;
    launch.end = p * period + pullTo - 1;
    launch.engagementRpm = 2000.0 + 10.0 * double(pullFrom);
    launch.peakVss = 5.0 * double(pullTo - pullFrom);
    launch.peakRpm = 2000.0 + 10.0 * double(pullTo - 1);
    return launch;
}

} // namespace

class TestLaunchPool : public QObject
{
    Q_OBJECT
private slots:
    void init() { failOnAnyWarning(); }

    void longLogFoundWhateverThePoolIsDoing_data();
    void longLogFoundWhateverThePoolIsDoing();
};

void TestLaunchPool::longLogFoundWhateverThePoolIsDoing_data()
{
    QTest::addColumn<bool>("fromPool");
    QTest::addColumn<bool>("poolBusy");
    // The loader's worker: a thread of its own.
    QTest::newRow("from a thread of its own, the pool free") << false << false;
    QTest::newRow("from a thread of its own, every pool thread busy") << false << true;
    // The launches panel's finder: a task of the pool.
    QTest::newRow("from a pool task, the pool free otherwise") << true << false;
    QTest::newRow("from a pool task, every other pool thread busy") << true << true;
}

// Guards the search of a long log in parts on the shared pool: every launch found once,
// in order, across the parts' seams (here one where a pull runs, one where the log
// stands), and no wait for a pool thread that never comes free, as when the caller is
// itself the last free thread of the pool.
void TestLaunchPool::longLogFoundWhateverThePoolIsDoing()
{
    QFETCH(bool, fromPool);
    QFETCH(bool, poolBusy);
    // Three parts of a little over a million samples each: the pool is given room for
    // all of them, whatever the machine's cores.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threadsBefore = pool->maxThreadCount();
    pool->setMaxThreadCount(3);
    const auto restorePool = qScopeGuard([&] { pool->setMaxThreadCount(threadsBefore); });
    const std::size_t periods = 32000;
    const auto series = repeatedPulls(periods);

    QSemaphore gate;
    std::vector<cvtlog::Launch> found;
    QSemaphore finished;
    const auto search = [&] {
        found = cvtlog::findLaunches(*series);
        finished.release();
    };
    std::jthread own;
    const int held = poolBusy ? pool->maxThreadCount() - (fromPool ? 1 : 0) : 0;
    // Before anything the threads use goes: the held threads let go, the search ends.
    const auto release = qScopeGuard([&] {
        gate.release(held);
        pool->waitForDone();
        if (own.joinable())
            own.join();
    });
    for (int i = 0; i < held; ++i)
        pool->start([&gate] { gate.acquire(); });
    QTRY_COMPARE(pool->activeThreadCount(), held);

    if (fromPool)
        QVERIFY(pool->tryStart(search));
    else
        own = std::jthread(search);
    // Only a search waiting on the held threads, which go on once the gate opens, takes
    // anywhere near this long.
    QVERIFY2(finished.tryAcquire(1, 300000), "the search waited for a pool thread held busy");

    QCOMPARE(found.size(), periods);
    for (std::size_t p = 0; p < periods; ++p) {
        if (!(found[p] == launchOfPeriod(p)))
            QFAIL(qPrintable(QStringLiteral("launch %1 (start %2, end %3) differs")
                                 .arg(p + 1)
                                 .arg(found[p].start)
                                 .arg(found[p].end)));
    }
}

QTEST_GUILESS_MAIN(TestLaunchPool)
#include "tst_launch_pool.moc"
