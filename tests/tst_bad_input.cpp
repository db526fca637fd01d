/*
 * Gives the log reader damaged, oversized and oddly encoded content, paths that are no plain file,
 * and a folder of stored inputs, and checks the verdict, the error text and, for logs that read,
 * the values. The table functions supply rows of input and expected result, and the test of the
 * same name runs once for each row. The last two tests send bad files through the main window
 * instead, where the open tab must survive and the failures must reach the user in one message
 * box. Files the tests write go to temporary directories, one of them shared by the whole class.
 */
#include "test_support.h"
#include "window_waits.h"

#include "app/closable_tab_widget.h"
#include "app/jsonplot.h"
#include "log/log_reader.h"
#include "page/log_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();

// The record is 60 bytes long and the cut-off rows count on it: changing its text moves the places
// where they cut.
const QByteArray plainRecord = R"({"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})";

// A record whose VSS is written as vss and which carries extra members.
QByteArray recordWith(const QByteArray &vss, const QByteArray &extra = {})
{
    // The extra text is raw JSON members placed after VBAT. The comma comes only with them, since
    // a trailing one would break the record.
    return R"({"TIME":0,"VSS":)" + vss + R"(,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6)"
        + (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}

QByteArray listOf(const QByteArray &record)
{
    // The record under test stands last, so its VSS is the last element of the series, which is
    // the one badContent looks at.
    return "[" + plainRecord + "," + record + "]";
}

bool sameDouble(double a, double b)
{
    // If only b is NaN the bytes differ anyway, so a needs the only check. Zeros of different sign
    // are unequal.
    return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameVector(const std::vector<double> &a, const std::vector<double> &b)
{
    // Stricter than sameDouble: NaNs must match in their payload too. The empty case is split off
    // because data() of an empty vector may be null, which memcmp must not be given.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool sameSeries(const cvtlog::LogSeries &a, const cvtlog::LogSeries &b)
{
    return std::all_of(cvtlog::seriesChannels.begin(), cvtlog::seriesChannels.end(),
                       [&](const cvtlog::SeriesChannel &c) { return sameVector(a.*c.values, b.*c.values); });
}

// Truncating matters because badContent writes every row to the same path, and a shorter row must
// not keep the tail of a longer one. The file closes on return, before the caller hands the path
// to the reader.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A message the user reads: one that shows no control characters and stays short
// whatever the input holds.
bool readableMessage(const QString &error)
{
    // A line feed is the one control character let through. The limit counts UTF-16 units and
    // holds even for rows whose input is 16 MiB.
    for (const QChar c : error) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n'))
            return false;
    }
    return error.size() < 300;
}

QString badDir()
{
    // CVTLOG_TEST_DATA has to be a string literal, as it is joined with "/bad" at compile time.
    return QStringLiteral(CVTLOG_TEST_DATA "/bad");
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void badContent_data();
    void badContent();
    void notARegularFile_data();
    void notARegularFile();
    void corpus_data();
    void corpus();
    void windowKeepsGoodTabThroughBadFiles();
    void batchOfBadFilesToldOnce();

private:
    // Shared by all tests and rows, so files stay from one to the next. No test may create
    // missing.json in it, because windowKeepsGoodTabThroughBadFiles needs that path to lead
    // nowhere.
    QTemporaryDir m_dir;
};

void TestBadInput::initTestCase()
{
    failOnAnyWarning();
    // A failure here makes Qt Test skip every test, so none of them has to check the directory
    // again.
    QVERIFY(m_dir.isValid());
}

void TestBadInput::init()
{
    // Qt Test forgets the warning rule when a test function ends, so the call in initTestCase
    // covers that function alone and each test needs its own.
    failOnAnyWarning();
}

void TestBadInput::badContent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // a part of the expected error; empty: the log reads
    QTest::addColumn<double>("vss");    // the last VSS element when the log reads

    // A run of 1048576 digits, far beyond the largest double when read as a whole number.
    const QByteArray mebi(1 << 20, '7');
    // The brackets balance, so depth is the only thing wrong with this text.
    const QByteArray deepList = QByteArray(100000, '[') + QByteArray(100000, ']');

    // A record that is no object fails at its first byte, whatever follows inside it;
    // nesting fails at the bracket that opens level 1025 (the list is level 1, a record
    // level 2, a member's value level 3).
    const auto tooDeepAt = [](const QByteArray &bytes, qsizetype levels) {
        // The first "[[" is where the deep list starts, with the given number of levels already
        // open around it. With 2 open, that bracket is level 3 and level 1025 lies 1022 bytes
        // further on. The blank after the byte number keeps a longer number from matching.
        return QStringLiteral("not JSON: nesting deeper than 1024 levels at byte %1 ").arg(bytes.indexOf("[[") + 1024 - levels);
    };
    QTest::newRow("list nested 100000 deep as the document") << deepList << "record 1 is not an object" << 0.0;
    QTest::newRow("list nested 100000 deep, never closed") << QByteArray(100000, '[') << "record 1 is not an object" << 0.0;
    const QByteArray deepSkipped = listOf(recordWith("9", R"("X":)" + deepList));
    QTest::newRow("skipped member nested 100000 deep") << deepSkipped << tooDeepAt(deepSkipped, 2) << 0.0;
    // The outermost bracket of X is level 3, so 1022 of them reach level 1024 exactly, the deepest
    // that reads. The next row adds one more.
    const QByteArray deepest = listOf(recordWith("9", R"("X":)" + QByteArray(1022, '[') + QByteArray(1022, ']')));
    QTest::newRow("skipped member nested 1022 deep: level 1024") << deepest << "" << 9.0;
    const QByteArray deeper = listOf(recordWith("9", R"("X":)" + QByteArray(1023, '[') + QByteArray(1023, ']')));
    QTest::newRow("skipped member nested 1023 deep: level 1025") << deeper << tooDeepAt(deeper, 2) << 0.0;
    const QByteArray deepVss = listOf(recordWith(deepList));
    QTest::newRow("VSS nested 100000 deep") << deepVss << tooDeepAt(deepVss, 2) << 0.0;
    // Every five x become the five bytes {"a": and so the text is 10000 nested objects. The first
    // stands at byte 1 as level 2 and each level adds 5 bytes, so level 1025 opens at 1 + 5 * 1023
    // = 5116. The column counts from 1.
    QTest::newRow("objects nested 10000 deep as a record")
        << "[" + QByteArray(10000 * 5, 'x').replace("xxxxx", R"({"a":)") + "1" + QByteArray(10000, '}') + "]"
        << "nesting deeper than 1024 levels at byte 5116 (line 1, column 5117)" << 0.0;
    // 1023 objects take levels 2 to 1024, which is allowed, so the text parses and the record
    // fails for its missing member instead.
    QTest::newRow("objects nested 1023 deep as a record: level 1024")
        << "[" + QByteArray(1023 * 5, 'x').replace("xxxxx", R"({"a":)") + "1" + QByteArray(1023, '}') + "]"
        << R"(record 1 has no "TIME")" << 0.0;

    // VSS may be a number in quotes, so the size has to be borne by the string path as well as by
    // the number path further down.
    QTest::newRow("16 MiB string of digits as VSS: an infinity")
        << listOf(recordWith("\"" + mebi.repeated(16) + "\"")) << "" << inf;
    // The expected text holds only the beginning of the string: the message quotes the value, but
    // must stay under the limit in readableMessage.
    QTest::newRow("16 MiB string of letters as VSS: a short message")
        << listOf(recordWith("\"" + QByteArray(16 << 20, 'x') + "\"")) << R"("VSS" is not a number ("xxxx)" << 0.0;
    QTest::newRow("16 MiB string in a skipped member")
        << listOf(recordWith("9", R"("NOTE":")" + QByteArray(16 << 20, 'x') + "\"")) << "" << 9.0;
    QTest::newRow("1 MiB name of a skipped member") << listOf(recordWith("9", "\"" + QByteArray(1 << 20, 'K') + "\":1"))
                                                    << "" << 9.0;
    QTest::newRow("number of a million digits: an infinity") << listOf(recordWith(mebi)) << "" << inf;
    // The digits past a double's precision only affect rounding: the value is 7/9 as the nearest
    // double.
    QTest::newRow("number of a million digits after the point: read as a number")
        << listOf(recordWith("0." + mebi)) << "" << 0.7777777777777778;

    // Only VSS is compared here. The other members are there to show that overflow in them does
    // not make the log fail.
    QTest::newRow("1e400 in every member")
        << QByteArray(R"([{"TIME":1e400,"VSS":1e400,"RPM":1e400,"RR":1e400,"TPS":1e400,"ALPHA":1e400,"VBAT":1e400}])")
        << "" << inf;
    QTest::newRow("-1e400") << listOf(recordWith("-1e400")) << "" << -inf;
    // The exponent itself does not fit a 64-bit integer, so a wrapped exponent would give some
    // other value than the infinity here or the zero in the next row.
    QTest::newRow("exponent beyond 64 bits") << listOf(recordWith("1e99999999999999999999999")) << "" << inf;
    QTest::newRow("negative exponent beyond 64 bits") << listOf(recordWith("1e-99999999999999999999999")) << "" << 0.0;
    QTest::newRow("string 1e400 with blanks") << listOf(recordWith(R"(" 1e400 ")")) << "" << inf;

    // Bytes that are not valid UTF-8 are tolerated where the text is skipped, as in this string
    // and the member name below. As the value of VSS they fail for not being a number.
    QTest::newRow("Latin-1 in a skipped string") << listOf(recordWith("9", "\"NOTE\":\"caf\xE9\"")) << "" << 9.0;
    QTest::newRow("overlong UTF-8 as a member name") << listOf(recordWith("9", "\"\xC0\xAF\":1")) << "" << 9.0;
    QTest::newRow("UTF-8 encoded surrogate as VSS") << listOf(recordWith("\"\xED\xA0\x80\"")) << "is not a number" << 0.0;
    QTest::newRow("UTF-8 sequence cut off at the end") << listOf(plainRecord) + "\xE2\x80" << "not JSON:" << 0.0;
    // The length is given because the literal holds NULs, and a plain C string would stop at the
    // first. The bytes are FF FE, the little-endian byte order mark, then "[" and "{" as two bytes
    // each.
    QTest::newRow("UTF-16 file") << QByteArray("\xFF\xFE[\0{\0", 6) << "UTF-16" << 0.0;
    QTest::newRow("escaped lone surrogate as VSS") << listOf(recordWith(R"("\ud800")")) << "is not a number" << 0.0;

    QTest::newRow("NUL byte after the list") << listOf(plainRecord) + QByteArray(1, '\0') << "not JSON:" << 0.0;
    QTest::newRow("4 KiB of NUL bytes after the list") << listOf(plainRecord) + QByteArray(4096, '\0') << "not JSON:"
                                                       << 0.0;
    QTest::newRow("NUL byte before the list") << QByteArray(1, '\0') + listOf(plainRecord) << "not JSON:" << 0.0;
    // The 12 bytes are the name, the colon and a string of a, NUL, b with its quotes.
    QTest::newRow("NUL byte in a skipped string") << listOf(recordWith("9", QByteArray("\"NOTE\":\"a\0b\"", 12)))
                                                  << "not JSON:" << 0.0;
    // The literal is split because "\02" would be read as a single octal escape instead of a NUL
    // followed by the digit 2.
    QTest::newRow("NUL byte inside a number") << listOf(recordWith(QByteArray("1\0" "2", 3))) << "not JSON:" << 0.0;
    QTest::newRow("NUL bytes only") << QByteArray(100, '\0') << "not JSON:" << 0.0;

    const QByteArray whole = listOf(plainRecord);
    // The list is 123 bytes. Cutting at 9 ends after "TIME": and at 40 after "TPS":, 62 keeps the
    // comma between the records, 63 the brace of the second, and 122 lacks only the closing
    // bracket.
    for (const int cut : {1, 2, 9, 20, 40, 62, 63, int(whole.size()) - 1})
        QTest::addRow("cut off after %d bytes", cut) << whole.left(cut) << "not JSON:" << 0.0;
    // Two bytes less than the whole, so the text ends right after the 6 of VBAT, where more digits
    // could still follow.
    QTest::newRow("cut off after the last number") << whole.left(whole.size() - 2) << "not JSON:" << 0.0;
    QTest::newRow("cut off inside an escape") << QByteArray(R"([{"TIME":0,"VSS":"\u00)") << "not JSON:" << 0.0;
    // No bytes at all has a message of its own, apart from the "not JSON" of the cut-off rows.
    QTest::newRow("empty file") << QByteArray() << "the file is empty" << 0.0;
}

// Guards a crash, a hang or an unreadable message on hostile file content, and a wrong
// value for numbers beyond a double.
void TestBadInput::badContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(double, vss);

    const QString path = m_dir.filePath(QStringLiteral("content.json"));
    QVERIFY(writeFile(path, bytes));
    const cvtlog::LogReadResult result = cvtlog::read_log_file(path);
    // An empty expected error means the log must read, and only then does the vss column count.
    // Rows that must fail carry a 0.0 that is never looked at.
    if (error.isEmpty()) {
        QVERIFY2(result, qPrintable(result.error));
        // 17 significant digits tell any two doubles apart, so the failure text shows the real
        // difference.
        QVERIFY2(sameDouble(result.series->data_VSS.back(), vss),
                 qPrintable(QString::number(result.series->data_VSS.back(), 'g', 17)));
        return;
    }
    QVERIFY(!result);
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    // The message is percent-encoded for the test log, so that a control character that fails the
    // check can be seen there.
    QVERIFY2(readableMessage(result.error), qPrintable(result.error.toUtf8().toPercentEncoding(" :\"(),")));
}

void TestBadInput::notARegularFile_data()
{
    // The kind is either a word that notARegularFile turns into a path it prepares, or an absolute
    // path used as it stands.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");

    QTest::newRow("directory") << "directory" << "cannot open:";
    QTest::newRow("missing file") << "missing" << "cannot open:";
    QTest::newRow("dangling symbolic link") << "dangling" << "cannot open:";
    QTest::newRow("loop of symbolic links") << "loop" << "cannot open:";
    QTest::newRow("named pipe with a writer") << "fifo" << "not a regular file";
    QTest::newRow("/dev/null") << "/dev/null" << "not a regular file";
    QTest::newRow("/dev/zero, endless") << "/dev/zero" << "not a regular file";
    // The system gives its size as 0 although reading it yields text, so it must not be reported
    // as empty like the file in the next row.
    QTest::newRow("/proc/self/maps, of size 0 and not empty")
        << "/proc/self/maps" << "cannot open: not a regular file with a size (the system reports a size of 0 for a file that is not empty)";
    QTest::newRow("an empty file") << "empty" << "the file is empty";
}

// Guards a hang (a pipe, an endless device) or a crash on paths that hold no log file.
void TestBadInput::notARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);

    // A new directory for each row, so the links and the pipe of one row cannot get in the way of
    // another.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Kinds that match no branch below, the /dev and /proc rows, keep this value as their path.
    QString path = kind;
    int writer = -1;
    if (kind == QLatin1String("directory")) {
        path = dir.path();
    } else if (kind == QLatin1String("missing")) {
        path = dir.filePath(QStringLiteral("missing.json"));
    } else if (kind == QLatin1String("dangling")) {
        path = dir.filePath(QStringLiteral("dangling.json"));
        // The target is never created, so the link itself exists but opening it fails.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere.json")), path));
    } else if (kind == QLatin1String("loop")) {
        path = dir.filePath(QStringLiteral("a.json"));
        // a.json points to b.json, which does not exist yet; a symbolic link may be made before
        // its target. The second link points back and closes the loop.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("b.json")), path));
        QVERIFY(QFile::link(path, dir.filePath(QStringLiteral("b.json"))));
    } else if (kind == QLatin1String("empty")) {
        path = dir.filePath(QStringLiteral("empty.json"));
        QVERIFY(writeFile(path, QByteArray()));
    } else if (kind == QLatin1String("fifo")) {
        path = dir.filePath(QStringLiteral("pipe.json"));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Held open for writing (and never written), so opening it to read does not block.
        writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
        // O_RDWR opens a pipe on Linux even when no one reads it, whereas a write-only open with
        // O_NONBLOCK would fail. With a silent writer attached, a reader that did try to read
        // would wait forever.
        QVERIFY(writer >= 0);
    }

    const cvtlog::LogReadResult result = cvtlog::read_log_file(path);
    // Closed before the checks, because a failing QVERIFY returns at once and would leave the
    // descriptor open.
    if (writer >= 0)
        ::close(writer);
    QVERIFY(!result);
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
}

void TestBadInput::corpus_data()
{
    QTest::addColumn<QString>("path");

    // The fuzzer's seeds and the fixtures here, among them every input the fuzzer ever
    // found: good_* must read, bad_* must not.
    const QStringList dirs = {QStringLiteral(CVTLOG_SOURCE_DIR "/fuzz/seeds"), badDir()};
    // A row is named after its folder and file, as in seeds/ or bad/ followed by the name, so
    // equal file names in the two folders stay apart.
    for (const QString &dirPath : dirs) {
        const QDir dir(dirPath);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(QFileInfo(dirPath).fileName() + QLatin1Char('/') + name)) << dir.filePath(name);
    }
}

// Guards a corpus input crashing the reader again, changing its verdict, or the file
// entry point, the memory one and reading in small slices disagreeing.
void TestBadInput::corpus()
{
    QFETCH(QString, path);

    const cvtlog::LogReadResult fromFile = cvtlog::read_log_file(path);
    // The file name carries the expected verdict: without the good_ prefix an input counts as one
    // that must fail.
    const bool good = QFileInfo(path).fileName().startsWith(QLatin1String("good_"));
    QVERIFY2(bool(fromFile) == good, qPrintable(fromFile.error));
    if (!good)
        QVERIFY2(readableMessage(fromFile.error), qPrintable(fromFile.error));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The view points into bytes, which has to stay alive and unchanged until the last read below.
    const std::string_view json(bytes.constData(), std::size_t(bytes.size()));
    QList<cvtlog::LogReadResult> others = {cvtlog::read_log_json(json)};
    // The slice size may change how the work is divided but never the result, down to the byte
    // position in an error message.
    for (const std::size_t slice : {1, 2, 3, 7, 64})
        others << cvtlog::read_log_json(json, slice);
    QString difference;
    for (const cvtlog::LogReadResult &other : others) {
        // Error texts and the presence of a series are compared first. The series are dereferenced
        // only for good inputs and only once both are known to exist.
        if (other.error != fromFile.error || bool(other.series) != bool(fromFile.series))
            difference = QStringLiteral("\"%1\" instead of \"%2\"").arg(other.error, fromFile.error);
        else if (good && !sameSeries(*other.series, *fromFile.series))
            difference = QStringLiteral("other series");
    }
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Guards a bad file that leaves a tab or a half-built page behind, fails silently, or
// touches the series of the tab already open, also when that tab's own file has since
// been cut short or replaced.
void TestBadInput::windowKeepsGoodTabThroughBadFiles()
{
    const QString fixture = badDir() + QStringLiteral("/good_drive.json");
    // Read before the window opens anything and kept to the end, as the measure for the open tab's
    // series.
    const cvtlog::LogReadResult fresh = cvtlog::read_log_file(fixture);
    QVERIFY2(fresh, qPrintable(fresh.error));

    // The good tab comes from a copy, so that its file can change afterwards.
    const QString copy = m_dir.filePath(QStringLiteral("drive.json"));
    // QFile::copy does not overwrite, so a file left under this name has to go first.
    QFile::remove(copy);
    QVERIFY(QFile::copy(fixture, copy));

    JSONPLOT window;
    window.show();
    LogPage *page = open_log_and_wait(window, copy);
    QVERIFY(page);

    QStringList badPaths;
    for (const QString &name : QDir(badDir()).entryList({QStringLiteral("bad_*")}, QDir::Files, QDir::Name))
        badPaths << badDir() + QLatin1Char('/') + name;
    // Besides the stored files, a directory and a path that does not exist have to fail in the
    // same way.
    badPaths << badDir() << m_dir.filePath(QStringLiteral("missing.json"));

    QSignalSpy failed(&window, &JSONPLOT::logFailed);
    // Gives an empty string when the open failed as it should, otherwise what went wrong. The
    // result is a string because QVERIFY returns without a value and so cannot stand in this
    // lambda.
    const auto openFails = [&](const QString &path) {
        // The spy lives through all the opens, so it is emptied to make the count below that of
        // this path alone.
        failed.clear();
        if (open_log_and_wait(window, path))
            return QStringLiteral("%1 opened").arg(path);
        if (failed.size() != 1 || failed.at(0).at(0).toString() != path)
            return QStringLiteral("%1: logFailed was not emitted once with the path").arg(path);
        const QString error = failed.at(0).at(1).toString();
        if (error.isEmpty())
            return QStringLiteral("%1: empty error").arg(path);
        const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
        // Exactly one box may exist, so each call also depends on the one before having removed
        // its own.
        if (boxes.size() != 1 || !boxes.first()->isVisible() || !boxes.first()->text().contains(error)
            || !boxes.first()->text().contains(QFileInfo(path).fileName()))
            return QStringLiteral("%1: no message box telling %2").arg(path, error);
        boxes.first()->close();
        // Sends the pending deletions now instead of waiting for the event loop. A box that is
        // merely hidden would still be found as a child and fail the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!window.findChildren<QMessageBox *>().isEmpty())
            return QStringLiteral("%1: the message box stayed").arg(path);
        // The pointer is compared as well as the count, so a tab closed and replaced by another
        // would show.
        if (window.tabs()->count() != 1 || window.tabs()->widget(0) != page)
            return QStringLiteral("%1: the tabs changed").arg(path);
        return QString();
    };

    // Keeps the loop from passing with next to nothing to open, should the folder be empty or not
    // found.
    QVERIFY(badPaths.size() >= 10);
    for (const QString &path : badPaths) {
        const QString fault = openFails(path);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The open tab's own file, cut short and then replaced by something else.
    QVERIFY(QFile::resize(copy, QFileInfo(copy).size() / 2));
    // Half of the JSON text is left under the path the tab was loaded from, in the same file cut
    // in place.
    QString fault = openFails(copy);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Removing first puts a different file at the path, which is another case than the shortening
    // above.
    QVERIFY(QFile::remove(copy));
    QVERIFY(writeFile(copy, "GARBAGE"));
    fault = openFails(copy);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // The page must still hold every value bit for bit, although its own file is by now a few
    // bytes of garbage.
    QVERIFY(sameSeries(page->data(), *fresh.series));
}

// Guards against a message box for every bad file of a batch (thirty stacked boxes, each
// to be dismissed), a batch's message that does not say which file failed how, and a box
// that keeps the window's keys from it.
void TestBadInput::batchOfBadFilesToldOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    QStringList errors;
    // Names run from bad_01 to bad_30. Odd ones hold text that is no JSON, even ones a list whose
    // first record is a list, as "[[[" for 2, so neighbours fail differently and a fault listed
    // under the wrong file would show.
    for (int i = 1; i <= 30; ++i) {
        const QString path = dir.filePath(QStringLiteral("bad_%1.json").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(writeFile(path, i % 2 ? QByteArray("GARBAGE") : "[" + QByteArray(i, '[')));
        paths << path;
    }
    // The good file goes between bad_15 and bad_16, so the batch has to carry on after a success
    // as well. It lies past the ten files the message names.
    paths.insert(15, dir.filePath(QStringLiteral("good.json")));
    QVERIFY(QFile::copy(badDir() + QStringLiteral("/good_drive.json"), paths.at(15)));

    JSONPLOT window;
    window.show();
    QSignalSpy failed(&window, &JSONPLOT::logFailed);
    QSignalSpy opened(&window, &JSONPLOT::logOpened);
    window.open_logs(paths);
    // 30 failures and one success: every path has to end in one signal or the other.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size() + opened.size(), 31, 20000);
    QCOMPARE(opened.size(), 1);
    // Gives events still queued after the last signal a turn before the box is looked at.
    QCoreApplication::processEvents();

    const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QMessageBox *box = boxes.first();
    QVERIFY(box->isVisible());
    // A modal box would block input to the window, and with it the shortcut tried at the end.
    QCOMPARE(box->windowModality(), Qt::NonModal);
    const QString text = box->text();
    QVERIFY2(text.startsWith(QStringLiteral("30 files could not be opened:")), qPrintable(text));
    // The first ten in the order asked for, each with its fault; then how many more.
    qsizetype at = 0;
    for (int k = 0; k < 10; ++k) {
        const QString line = QStringLiteral("%1: %2").arg(QFileInfo(failed.at(k).at(0).toString()).fileName(),
                                                          failed.at(k).at(1).toString());
        // The first ten failures match paths index for index only because the good file sits at
        // index 15.
        QVERIFY2(failed.at(k).at(0).toString() == paths.at(k), qPrintable(failed.at(k).at(0).toString()));
        const qsizetype found = text.indexOf(line, at);
        // A missing line gives -1 and one out of order is not found after the previous one, so
        // both fail. The first is beyond 0 because the heading precedes it.
        QVERIFY2(found > at, qPrintable(line + QStringLiteral(" not in order in ") + text));
        at = found;
    }
    // bad_11 is the first file past the ten named, and the 20 in the last line is 30 - 10.
    QVERIFY2(!text.contains(QStringLiteral("bad_11.json")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\nand 20 more")), qPrintable(text));
    // One file of each kind, tying the listed fault to the content written for it above.
    QVERIFY(text.contains(QStringLiteral("bad_02.json: record 1 is not an object")));
    QVERIFY(text.contains(QStringLiteral("bad_01.json: not JSON: expected a value at byte 0")));

    // The window's keys work with the box shown, and from the box itself.
    QCOMPARE(window.tabs()->count(), 1);
    // The key goes to the box, not the window, and must still close the window's tab while leaving
    // the box open.
    box->activateWindow();
    QTest::keySequence(box, QKeySequence(Qt::CTRL | Qt::Key_W));
    QCOMPARE(window.tabs()->count(), 0);
    QVERIFY(box->isVisible());
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file; without it the class's meta-object would not be linked.
QTEST_MAIN(TestBadInput)
#include "tst_bad_input.moc"
