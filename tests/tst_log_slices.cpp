#include "test_support.h"

#include "log/json_syntax.h"
#include "log/log_reader.h"
#include "log/read/byte_source.h"
#include "log/read/slice_pipeline.h"
#include "log/scratch_memory.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

using cvtlog::LogReadResult;

namespace {

const char plainRecord[] = R"({"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})";

// Records whose values change from one to the next, so that a record read twice, lost or
// read out of order changes the series and the rates.
QByteArray record(int i, const QByteArray &extra = {})
{
    return QStringLiteral(R"({"TIME":%1,"VSS":%2,"RPM":"%3","RR":%4,)")
               .arg(i * 1.5)
               .arg(i % 97 * 0.7)
               .arg(800 + i * 13)
               .arg(0.5 + i % 11 * 0.01)
               .toUtf8()
        + extra + QStringLiteral(R"("TPS":%1,"ALPHA":-%2,"VBAT":12.5})").arg(i % 100).arg(i % 7).toUtf8();
}

// count records, one a line, record k (from 1) written by special where it gives one.
template <typename Special>
QByteArray logOf(int count, Special special)
{
    QByteArray json = "[\n";
    for (int i = 1; i <= count; ++i) {
        const QByteArray own = special(i);
        json += (i > 1 ? ",\n" : "") + (own.isNull() ? record(i) : own);
    }
    return json + "\n]\n";
}

QByteArray logOf(int count)
{
    return logOf(count, [](int) { return QByteArray(); });
}

LogReadResult read(const QByteArray &json, std::size_t sliceSize, unsigned threads)
{
    return cvtlog::read_log_json(std::string_view(json.constData(), std::size_t(json.size())), sliceSize, threads);
}

// The message for the first fault of syntax, as the byte-by-byte check of the whole
// document finds it.
QString syntaxMessage(const QByteArray &json)
{
    const cvtlog::JsonSyntaxError fault =
        cvtlog::find_json_syntax_error(std::string_view(json.constData(), std::size_t(json.size())));
    if (!fault.found)
        return QStringLiteral("(no fault of syntax)");
    return QStringLiteral("not JSON: %1 at byte %2 (line %3, column %4)")
        .arg(QString::fromStdString(fault.reason))
        .arg(fault.offset)
        .arg(fault.line)
        .arg(fault.column);
}

// Bit for bit, every channel.
bool sameSeries(const LogReadResult &a, const LogReadResult &b)
{
    if (bool(a) != bool(b) || a.error != b.error || a.cancelled != b.cancelled)
        return false;
    if (!a)
        return true;
    for (const cvtlog::SeriesChannel &channel : cvtlog::seriesChannels) {
        const std::vector<double> &x = (*a.series).*channel.values;
        const std::vector<double> &y = (*b.series).*channel.values;
        if (x.size() != y.size() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) != 0)
            return false;
    }
    return true;
}

// Slice sizes that put cuts everywhere in small documents: at every record, inside
// records and strings, and not at all.
const std::size_t sliceSizes[] = {1, 2, 7, 61, 62, 100, 333, 4096, std::size_t(1) << 30};

// The document's bytes, handed to the reader as a file's would be, with a look at the
// read each time it asks for more: how far its progress lags behind what it has read, the
// memory the process holds, and, at the read asked for, a cancel.
class WatchedSource : public cvtlog::reader::ByteSource
{
public:
    WatchedSource(std::string_view bytes, cvtlog::ReadProgress &progress, int cancelAt)
        : m_bytes(bytes), m_progress(progress), m_cancelAt(cancelAt)
    {
    }

    std::size_t read(char *to, std::size_t count) override
    {
        ++calls;
        lag = std::max<std::uint64_t>(lag, m_read - std::min<std::uint64_t>(m_read, m_progress.done));
        if (calls == m_cancelAt) {
            m_progress.cancel = true;
            workAtCancel = m_progress.work;
            readAtCancel = m_read;
        }
        count = std::min(count, m_bytes.size());
        std::memcpy(to, m_bytes.data(), count);
        m_bytes.remove_prefix(count);
        m_read += count;
        return count;
    }

    std::uint64_t bytesRead() const { return m_read; }

    int calls = 0;
    std::uint64_t lag = 0;
    std::uint64_t workAtCancel = 0;
    std::uint64_t readAtCancel = 0;

private:
    std::string_view m_bytes;
    cvtlog::ReadProgress &m_progress;
    const int m_cancelAt;
    std::uint64_t m_read = 0;
};

struct WatchedRead
{
    LogReadResult result;
    std::uint64_t work = 0;
    std::uint64_t lag = 0;
    int calls = 0;
    std::uint64_t workAfterCancel = 0;
    std::uint64_t readAfterCancel = 0;
};

constexpr std::size_t watchedSlice = std::size_t(32) << 10;

WatchedRead watchedRead(const QByteArray &json, int cancelAt = 0)
{
    cvtlog::ReadProgress progress;
    progress.total = std::uint64_t(json.size());
    WatchedSource source(std::string_view(json.constData(), std::size_t(json.size())), progress, cancelAt);
    WatchedRead read;
    {
        cvtlog::reader::SlicePipeline pipeline(source, std::uint64_t(json.size()), watchedSlice, 2, &progress);
        read.result = pipeline.run();
    }
    read.work = progress.work;
    read.lag = source.lag;
    read.calls = source.calls;
    if (cancelAt && source.calls >= cancelAt) {
        read.workAfterCancel = progress.work - source.workAtCancel;
        read.readAfterCancel = source.bytesRead() - source.readAtCancel;
    }
    return read;
}

// A line of this process's status, in bytes (the fields counted in kB).
std::int64_t statusBytes(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// The most memory reading json takes, in bytes: from what is resident before (the heap's
// free memory handed back first, so that the read cannot hide in it) to the peak, which
// starts again from there (clear_refs 5); -1 where the system does not tell.
std::int64_t peakMemory(const QByteArray &json)
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    clear.close();
    const std::int64_t before = statusBytes("VmRSS:");
    const LogReadResult result = read(json, watchedSlice, 2);
    const std::int64_t peak = statusBytes("VmHWM:");
    return before < 0 || peak < 0 ? -1 : peak - before;
}

// Documents of about size bytes shaped as the reader's worst cases, beside a good log.
const qsizetype hostileSize = qsizetype(8) << 20;
const QByteArray recordHead = R"({"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6)";

QByteArray filled(const QByteArray &piece, qsizetype size)
{
    return piece.repeated(size / piece.size());
}

QByteArray goodLog(qsizetype size)
{
    QByteArray json = "[";
    for (int i = 0; json.size() < size; ++i)
        json += (i ? ",\n" : "") + record(i);
    return json + "]";
}

} // namespace

class TestLogSlices : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void slicesReadLikeOneThread_data();
    void slicesReadLikeOneThread();
    void firstFaultWins_data();
    void firstFaultWins();
    void cancelled();
    void progressReachesTotal();
    void hugeFileFailsAtFirstFault_data();
    void hugeFileFailsAtFirstFault();
    void hostileShapes_data();
    void hostileShapes();
    void scratchBlocks_data();
    void scratchBlocks();

private:
    QTemporaryDir m_dir;
};

void TestLogSlices::init()
{
    failOnAnyWarning();
    QVERIFY(m_dir.isValid());
}

void TestLogSlices::slicesReadLikeOneThread_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("records one a line") << logOf(120);
    QTest::newRow("one line, no blanks") << logOf(120).replace("\n", "");
    QTest::newRow("strings and nested members that look like cuts")
        << logOf(60, [](int i) { return record(i, R"("note":"a,{b},{\",{c","list":[{"x":1},{"y":[{"z":2},{}]}],)"); });
    QTest::newRow("Latin-1 notes in every record")
        << logOf(60, [](int i) { return record(i, "\"note\":\"Temp\xE9rature \xB0" "C,{\",\"x\":[{},{}],"); });
    QTest::newRow("Latin-1 in a bad value late on")
        << logOf(60, [](int i) { return i == 55 ? QByteArray(R"({"TIME":0,"VSS":"12,5)" "\xB0" R"(","RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})") : QByteArray(); });
    QTest::newRow("a record far longer than the slices")
        << logOf(40, [](int i) { return i == 17 ? record(i, "\"note\":\"" + QByteArray(20000, 'n') + "\",\"x\":[" + QByteArray(3000, '[') + QByteArray(3000, ']') + "],") : QByteArray(); });
    QTest::newRow("bad value in the last record")
        << logOf(80, [](int i) { return i == 80 ? QByteArray(R"({"TIME":0,"VSS":true,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})") : QByteArray(); });
    QTest::newRow("member missing in record 41")
        << logOf(80, [](int i) { return i == 41 ? QByteArray(R"({"TIME":0,"VSS":1,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})") : QByteArray(); });
    QTest::newRow("fault of syntax on line 70")
        << logOf(80, [](int i) { return i == 70 ? record(i, R"("x":[1,,2],)") : QByteArray(); });
    QTest::newRow("fault of syntax late in a one-line log")
        << logOf(80, [](int i) { return i == 70 ? record(i, R"("x":tru,)") : QByteArray(); }).replace("\n", "");
    QTest::newRow("multi-byte characters before a fault on its line")
        << logOf(30, [](int i) { return i == 25 ? record(i, "\"note\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x97\",\"x\":01,") : record(i, "\"n\":\"\xC3\xA9\","); }).replace("\n", "");
    QTest::newRow("Latin-1 bytes before a fault on its line")
        << logOf(30, [](int i) { return i == 25 ? record(i, "\"note\":\"\xE9\xE9\",\"x\":-,") : record(i, "\"n\":\"\xB0\","); }).replace("\n", "");
    QTest::newRow("a list of numbers") << "[" + QByteArray("1,").repeated(500) + "1]";
    QTest::newRow("a list of lists") << "[" + QByteArray("[1,{\"a\":2}],").repeated(100) + "[]]";
    QTest::newRow("content after the list") << logOf(50) + "{}";
    QTest::newRow("list never closed") << logOf(50).chopped(3);
    QTest::newRow("cut off inside a string") << logOf(50).left(2000) ;
    QTest::newRow("record closed twice") << logOf(50, [](int i) { return i == 30 ? record(i) + "}" : QByteArray(); });
    QTest::newRow("comma where a record should start") << logOf(50, [](int i) { return i == 30 ? QByteArray(",") + record(i) : QByteArray(); });
    QTest::newRow("empty list with blanks") << QByteArray("\xEF\xBB\xBF \n [ \n ] \n");

    // Values longer than the record stream keeps whole (4 KiB): numbers cut down to their
    // first digits must read as the whole of them does, texts that are no number must show
    // the same start.
    const QByteArray zeros(5000, '0');
    const QByteArray half = "1.00000000000000011102230246251565404236316680908203125"; // between 1 and the next double
    const QByteArray blanks(3000, ' ');
    const QList<QByteArray> longValues = {
        half + zeros,                                  // a tie: to even, 1
        half + zeros + "1",                            // just above it: the next double
        "\"" + half + zeros + "1\"",                    // the same in a string
        "-" + half + zeros + "1e-300",                 // and with an exponent
        "\"" + blanks + "-0." + zeros + "1e5000" + blanks + "\"",
        "\"" + zeros + "7\"",                          // leading zeros in a string
        "1e" + zeros + "300",                          // a long exponent
        "1" + zeros + "." + zeros + "e-5000",
        "0." + zeros,                                  // zero, as -0 would be
        "-0." + zeros,
        "\"" + blanks + "Infinity\"",
        "\"" + blanks + "-inf" + blanks + "\"",
        "\"" + blanks + "NaN\"",
        "\"" + QByteArray("\\u0031\\u0032").repeated(800) + "\"",    // digits written as escapes
        "\"0.\\t" + QByteArray(5000, '9') + "\"",                     // an escaped blank inside
        QByteArray(5000, '9'),                                         // a long integer: 1e5000, infinity
        "\"1" + zeros + "\"",
    };
    for (qsizetype k = 0; k < longValues.size(); ++k) {
        QTest::addRow("long value %lld as VSS", qlonglong(k))
            << logOf(12, [&](int i) { return i == 5 ? QByteArray(R"({"TIME":0,"VSS":)") + longValues[k] + R"(,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})" : QByteArray(); });
    }
    const QList<QByteArray> longTexts = {
        "\"" + zeros + "x\"",
        "\"caf\xE9 " + zeros + "\"",
        "\"\\n\\u00e9\\\"" + zeros + "\"",
        "\"" + blanks + "12" + blanks + "3\"",
        "\"1e\"",
        "\"nan(" + QByteArray(5000, 'a') + "\"",
        "\"0x" + zeros + "\"",
    };
    for (qsizetype k = 0; k < longTexts.size(); ++k) {
        QTest::addRow("long text %lld as RPM", qlonglong(k))
            << logOf(12, [&](int i) { return i == 7 ? QByteArray(R"({"TIME":0,"VSS":1,"RPM":)") + longTexts[k] + R"(,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})" : QByteArray(); });
    }
    QTest::newRow("members repeated, the last of a long one good")
        << logOf(12, [&](int i) { return i == 4 ? record(i, R"("VSS":")" + zeros + R"(x","VSS":[1],"VSS":")" + zeros + R"(",)") : QByteArray(); });
    QTest::newRow("members repeated, the last of a long one bad")
        << logOf(12, [&](int i) { return i == 4 ? record(i, R"("TPS":{"a":")" + zeros + R"("},"RR":")" + zeros + R"(x",)") : QByteArray(); });
    QTest::newRow("members named with escapes in a long record")
        << logOf(12, [&](int i) { return i == 3 ? R"({"\u0054IME":1,"V\u0053S":")" + zeros + R"(","R\u0050M":2,"RR":3,"TPS":4,"ALPHA":5,"VBA\u0054":[],"n":")" + zeros + "\"}" : QByteArray(); });
    QTest::newRow("a key longer than any name, and one of a name with a surrogate")
        << logOf(12, [&](int i) { return i == 3 ? record(i, "\"" + zeros + R"(":1,"\ud800VSS":"x",)") : QByteArray(); });
    QTest::newRow("a member's value a long object")
        << logOf(12, [&](int i) { return i == 3 ? R"({"TIME":0,"VSS":{"a":")" + zeros + R"("},"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})" : QByteArray(); });
    QTest::newRow("a member missing from a long record")
        << logOf(12, [&](int i) { return i == 3 ? R"({"TIME":0,"VSS":1,"x":")" + zeros + R"(","RR":3,"TPS":4,"ALPHA":5,"VBAT":6})" : QByteArray(); });
    QTest::newRow("a long string of fake cuts in every record")
        << logOf(12, [&](int i) { return record(i, R"("n":")" + QByteArray("a, {").repeated(1500) + R"(",)"); });
    QTest::newRow("a long list of objects in a member")
        << logOf(12, [&](int i) { return i == 6 ? record(i, R"("x":[{})" + QByteArray(",{\"a\":[{}]}").repeated(500) + "],") : QByteArray(); });
    QTest::newRow("byte-order mark and blank lines") << "\xEF\xBB\xBF\n\n  " + logOf(50);
}

// Guards the slicing and the threads against results that depend on where the cuts fall
// or on how many threads parse: series bit for bit and messages to the letter, against
// one slice on one thread.
void TestLogSlices::slicesReadLikeOneThread()
{
    QFETCH(QByteArray, json);

    const LogReadResult reference = read(json, std::size_t(1) << 30, 1);
    QVERIFY(reference || !reference.error.isEmpty());
    for (const std::size_t slice : sliceSizes) {
        for (const unsigned threads : {1u, 3u}) {
            const LogReadResult result = read(json, slice, threads);
            QVERIFY2(sameSeries(result, reference),
                     qPrintable(QStringLiteral("slices of %1 on %2 threads: \"%3\", one slice: \"%4\"")
                                    .arg(slice)
                                    .arg(threads)
                                    .arg(result.error, reference.error)));
        }
    }
}

void TestLogSlices::firstFaultWins_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // empty: the whole document's first fault of syntax

    const auto badVss = QByteArray(R"({"TIME":0,"VSS":"abc","RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})");
    const auto noRpm = QByteArray(R"({"TIME":0,"VSS":1,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})");
    const auto badSyntax = QByteArray(R"({"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6,"x":[1 2]})");
    QTest::newRow("bad value in record 20, fault of syntax in record 60")
        << logOf(80, [&](int i) { return i == 20 ? badVss : i == 60 ? badSyntax : QByteArray(); })
        << R"(record 20: "VSS" is not a number ("abc"))";
    QTest::newRow("fault of syntax in record 20, bad value in record 60")
        << logOf(80, [&](int i) { return i == 20 ? badSyntax : i == 60 ? badVss : QByteArray(); }) << "";
    QTest::newRow("member missing in the record with the fault of syntax")
        << logOf(80, [&](int i) { return i == 33 ? R"({"TIME":0,"x":[1 2],"VSS":1})" : QByteArray(); }) << "";
    QTest::newRow("record 2 not an object, the list never closed")
        << logOf(80, [](int i) { return i == 2 ? QByteArray("7") : QByteArray(); }).chopped(3) << "record 2 is not an object";
    QTest::newRow("member missing in the last record, content after the list")
        << logOf(80, [&](int i) { return i == 80 ? noRpm : QByteArray(); }) + "x" << R"(record 80 has no "RPM")";
    QTest::newRow("fault of syntax in the last record, on a line of its own")
        << logOf(80, [](int i) { return i == 80 ? QByteArray("{\n\"TIME\":\n01}") : QByteArray(); }) << "";
    QTest::newRow("a string never closed") << logOf(80, [](int i) { return i == 50 ? QByteArray(R"({"TIME":"0})") : QByteArray(); }) << "";

    // Faults inside records longer than the slices, where the record stream finds them.
    const QByteArray note = "\"note\":\"" + QByteArray(5000, 'n') + "\",";
    const QList<QByteArray> faults = {
        "\"x\":\"ab\\qc\",", "\"x\":\"ab\\u12G4\",", "\"x\":\"a\x01\",", "\"x\":1.e5,", "\"x\":-x,", "\"x\":1e+,",
        "\"x\":tru,", "\"x\":-Inf,", "\"x\":01,", "\"x\" 1,", "1:2,", "\"x\":[1,],", "\"x\":{\"a\":1,},", "\"x\":[1}],",
        "\"x\":" + QByteArray(1100, '[') + ",", "\"x\":\"\xC3\xA9\xE2\x82\xAC\xE9\xB0\",\n\"y\":\xC3\xA9,", "\"x\":\"\xE2\x82\x01\",",
        "\"x\":nul", "\"x\":\"\\u12", "\"x\":\"\\", "\"x\":\"abc", "\"x\":-", "\"x\":12", "\"x\"", "\"x\":",
    };
    for (qsizetype k = 0; k < faults.size(); ++k) {
        const bool atEnd = !faults[k].endsWith(',');
        const QByteArray json = logOf(20, [&](int i) { return i == 9 ? record(i, note + faults[k]) : QByteArray(); });
        QTest::addRow("fault %lld in a long record", qlonglong(k))
            << (atEnd ? json.left(json.indexOf(faults[k]) + faults[k].size()) : json) << "";
    }
}

// Guards against a fault reported from anywhere but the first one in the file, or at a
// byte, line or column that counts the slices before it wrong: a record's wrong content
// counts from the end of the record, a fault of syntax from its byte.
void TestLogSlices::firstFaultWins()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);

    const QString expected = error.isEmpty() ? syntaxMessage(json) : error;
    for (const std::size_t slice : sliceSizes) {
        for (const unsigned threads : {1u, 3u}) {
            const LogReadResult result = read(json, slice, threads);
            QVERIFY(!result);
            QVERIFY2(result.error == expected,
                     qPrintable(QStringLiteral("slices of %1 on %2 threads: \"%3\"").arg(slice).arg(threads).arg(result.error)));
        }
    }
}

// Guards against a cancelled read that still hands out series or an error, and against
// one that cannot be stopped from another thread while it runs.
void TestLogSlices::cancelled()
{
    const QString path = m_dir.filePath(QStringLiteral("cancel.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray json = "[";
    for (int i = 0; i < 300000; ++i)
        json += (i ? "," : "") + QByteArray(plainRecord);
    json += "]";
    QCOMPARE(file.write(json), json.size());
    file.close();

    cvtlog::ReadProgress before;
    before.cancel = true;
    const LogReadResult early = cvtlog::read_log_file(path, &before);
    QVERIFY(early.cancelled);
    QVERIFY(!early.series);
    QVERIFY(early.error.isEmpty());

    cvtlog::ReadProgress progress;
    std::thread watcher([&] {
        while (progress.done.load() == 0)
            std::this_thread::yield();
        progress.cancel = true;
    });
    const LogReadResult result = cvtlog::read_log_file(path, &progress);
    progress.done = 1; // lets the watcher go should the read have failed before any slice
    watcher.join();
    QVERIFY2(result.cancelled, qPrintable(result.error));
    QVERIFY(!result.series);
    QVERIFY(result.error.isEmpty());
    QVERIFY(progress.done.load() < progress.total.load());
}

// Guards against progress that never reaches the file's size, or a read with progress
// that differs from one without.
void TestLogSlices::progressReachesTotal()
{
    const QString path = m_dir.filePath(QStringLiteral("progress.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray json = logOf(40000);
    QCOMPARE(file.write(json), json.size());
    file.close();

    cvtlog::ReadProgress progress;
    const LogReadResult result = cvtlog::read_log_file(path, &progress);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(progress.total.load(), std::uint64_t(json.size()));
    QCOMPARE(progress.done.load(), std::uint64_t(json.size()));
    QVERIFY(!result.cancelled);
    QVERIFY(sameSeries(result, read(json, std::size_t(1) << 30, 1)));
}

void TestLogSlices::hugeFileFailsAtFirstFault_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("error");

    QTest::newRow("zero bytes only") << QByteArray() << "not JSON: expected a value at byte 0 (line 1, column 1)";
    QTest::newRow("a list of numbers, then zero bytes") << QByteArray("[1,1,1,1,") << "record 1 is not an object";
    QTest::newRow("bad value in record 2, then zero bytes")
        << "[" + QByteArray(plainRecord) + R"(,{"TIME":0,"VSS":"x","RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6},)"
        << R"(record 2: "VSS" is not a number ("x"))";
    QTest::newRow("fault of syntax in record 1, then zero bytes")
        << QByteArray("[\n{\"TIME\":0,,") << "not JSON: expected a member name at byte 12 (line 2, column 11)";
}

// Guards against a bad file read to its end, or held whole, before its first fault is
// reported: the file holds 64 GiB, almost all of it a hole of zero bytes.
void TestLogSlices::hugeFileFailsAtFirstFault()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, error);

    const QString path = m_dir.filePath(QStringLiteral("huge.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(head), head.size());
    QVERIFY(file.resize(qint64(64) << 30));
    file.close();

    const LogReadResult result = cvtlog::read_log_file(path);
    QFile::remove(path);
    QVERIFY(!result);
    QCOMPARE(result.error, error);
}

void TestLogSlices::hostileShapes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // empty: the log reads

    const qsizetype size = hostileSize;
    QTest::newRow("good log") << goodLog(size) << "";
    QTest::newRow("a first element that never ends") << filled("[", size) << "record 1 is not an object";
    QTest::newRow("a list of numbers") << "[" + filled("1,", size) + "1]" << "record 1 is not an object";
    QTest::newRow("an object, not a list") << "{" + filled(R"("a":1,)", size) + R"("a":1})" << "not a list of records";
    const QByteArray deepMember = "[" + recordHead + R"(,"X":)" + filled("[", size / 2) + filled("]", size / 2) + "}]";
    QTest::newRow("a member nested as deep as the size allows")
        << deepMember
        << QStringLiteral("not JSON: nesting deeper than 1024 levels at byte %1 (line 1, column %2)")
               .arg(deepMember.indexOf("[[") + 1022)
               .arg(deepMember.indexOf("[[") + 1023);
    QTest::newRow("objects nested in one record, never closed")
        << "[" + filled(R"({"a":)", size) << "not JSON: nesting deeper than 1024 levels at byte 5116 (line 1, column 5117)";
    QTest::newRow("one record with a string of the whole size")
        << "[" + recordHead + R"(,"NOTE":")" + filled("abcdefghij", size) + "\"}]" << "";
    QTest::newRow("the string made of fake cuts") << "[" + recordHead + R"(,"NOTE":")" + filled("a, {", size) + "\"}]" << "";
    QTest::newRow("VSS a string of the whole size")
        << R"([{"TIME":0,"VSS":")" + filled("abcdefghij", size) + R"(","RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])"
        << R"(record 1: "VSS" is not a number ("abcdefghijabcdefghijabcdefghijabcdefghi…))";
    QTest::newRow("VSS a string of digits of the whole size")
        << R"([{"TIME":0,"VSS":")" + filled("1234567890", size) + R"(","RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])" << "";
    QTest::newRow("a member holding a list of empty objects")
        << "[" + recordHead + R"(,"X":[{})" + filled(",{}", size) + "]}]" << "";
    QTest::newRow("one record of a member repeated") << "[{" + filled(R"("TIME":1,)", size) + R"("VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])" << "";
    const QByteArray open = "[" + recordHead + R"(,"NOTE":")" + filled("abcdefghij", size);
    QTest::newRow("a string that never ends")
        << open << QStringLiteral("not JSON: unterminated string at byte %1 (line 1, column %2)").arg(open.size()).arg(open.size() + 1);
}

// Guards against a file that costs more than a good log of its size to read, that is
// reported anywhere but at its first fault, whose progress stands still, or whose read
// goes on after a cancel: all counted (bytes worked on, bytes read, resident memory), not
// timed. A good log of the same size is the measure.
void TestLogSlices::hostileShapes()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);

    static const WatchedRead good = watchedRead(goodLog(hostileSize));
    QVERIFY2(good.result, qPrintable(good.result.error));

    const WatchedRead whole = watchedRead(json);
    QCOMPARE(whole.result.error, error);
    QCOMPARE(bool(whole.result), error.isEmpty());
    // Each byte read once, and worked on about as often as a good log's.
    QVERIFY2(double(whole.work) <= 1.5 * double(good.work) * double(json.size()) / double(hostileSize),
             qPrintable(QStringLiteral("%1 bytes worked on, a good log %2").arg(whole.work).arg(good.work)));
    // The progress never lags 5 % of the document behind what has been read.
    QVERIFY2(whole.lag <= std::uint64_t(json.size() / 20), qPrintable(QString::number(whole.lag)));
#if !defined(__SANITIZE_ADDRESS__)
    // No more memory than the good log takes, its series included.
    static const std::int64_t goodPeak = peakMemory(goodLog(hostileSize));
    const std::int64_t peak = peakMemory(json);
    QVERIFY2(goodPeak > 0 && peak > 0, qPrintable(QStringLiteral("%1 %2").arg(goodPeak).arg(peak)));
    QVERIFY2(double(peak) <= 1.2 * double(goodPeak),
             qPrintable(QStringLiteral("%1 bytes at most, a good log %2").arg(peak).arg(goodPeak)));
#endif

    // A cancel at several moments of the read: nothing is read after it, and little done.
    for (const int moment : {1, 2, whole.calls / 4, whole.calls / 2, 3 * whole.calls / 4, whole.calls - 1}) {
        if (moment < 1 || moment >= whole.calls)
            continue;
        const WatchedRead cancelled = watchedRead(json, moment);
        QVERIFY2(cancelled.result.cancelled, qPrintable(QStringLiteral("at read %1: %2").arg(moment).arg(cancelled.result.error)));
        QVERIFY(!cancelled.result.series);
        QVERIFY2(cancelled.readAfterCancel <= watchedSlice, qPrintable(QString::number(cancelled.readAfterCancel)));
        QVERIFY2(cancelled.workAfterCancel <= 4 * watchedSlice, qPrintable(QString::number(cancelled.workAfterCancel)));
    }
}

void TestLogSlices::scratchBlocks_data()
{
    QTest::addColumn<std::size_t>("bytes");
    QTest::addColumn<bool>("handedBack");

    QTest::newRow("one byte") << std::size_t(1) << false;
    QTest::newRow("one byte short of a mapped block") << cvtlog::scratchMappedBytes - 1 << false;
    QTest::newRow("the smallest mapped block") << cvtlog::scratchMappedBytes << true;
    QTest::newRow("a megabyte and a byte, not whole pages") << (std::size_t(1) << 20) + 1 << true;
}

// Guards the parsing threads' records: a block shorter than asked for, or a large block
// that stays with the process once freed.
void TestLogSlices::scratchBlocks()
{
    QFETCH(std::size_t, bytes);
    QFETCH(bool, handedBack);

    auto *data = static_cast<unsigned char *>(cvtlog::scratch_allocate(bytes));
    QVERIFY(data);
    std::memset(data, 0xA5, bytes);
    QCOMPARE(data[bytes - 1], 0xA5);
    cvtlog::scratch_free(data, bytes);
    if (handedBack) {
        // The pages of a block that went back to the system are no longer mapped.
        unsigned char resident = 0;
        const long page = sysconf(_SC_PAGESIZE);
        void *first = reinterpret_cast<void *>(reinterpret_cast<std::uintptr_t>(data) & ~std::uintptr_t(page - 1));
        const int result = mincore(first, std::size_t(page), &resident);
        const int error = errno;
        QCOMPARE(result, -1);
        QCOMPARE(error, ENOMEM);
    }
}

QTEST_GUILESS_MAIN(TestLogSlices)
#include "tst_log_slices.moc"
