#include <QtTest>

#include <cerrno>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "base/RuntimeError.h"
#include "tools/common/ToolOutput.h"

using orvanta::ErrorReport;

namespace {

template <class Throw>
ErrorReport reportOf(Throw&& raise)
{
    try {
        raise();
    } catch (...) {
        return orvanta::ReportException(std::current_exception());
    }
    return {};
}

}  // namespace

// The one ladder both tools and the window's error box read: what each failure becomes.
class ErrorLadderTest : public QObject {
    Q_OBJECT

private slots:
    void exceptions();
    void systemErrors_data();
    void systemErrors();
    void toolsReportThroughIt();
};

void ErrorLadderTest::exceptions()
{
    const ErrorReport runtime = reportOf([] { throw orvanta::RuntimeError(6, "Overflow"); });
    QCOMPARE(runtime.number, 6);
    QCOMPARE(QString::fromStdString(runtime.text()), QString("Error Number 6 : Overflow"));

    const ErrorReport memory = reportOf([] { throw std::bad_alloc(); });
    QCOMPARE(QString::fromStdString(memory.text()), QString("Error Number 7 : Out of memory"));

    // Unforeseen failures get one number everywhere, with their own words.
    const ErrorReport logic = reportOf([] { throw std::logic_error("index past the end"); });
    QCOMPARE(QString::fromStdString(logic.text()), QString("Error Number 51 : index past the end"));
    const ErrorReport odd = reportOf([] { throw 42; });
    QCOMPARE(QString::fromStdString(odd.text()), QString("Error Number 51 : unknown error"));

    // A failed system call by its errno, as a failed write is worded.
    const ErrorReport full =
        reportOf([] { throw std::system_error(ENOSPC, std::generic_category(), "write"); });
    QCOMPARE(QString::fromStdString(full.text()), QString("Error Number 61 : Disk full"));
}

void ErrorLadderTest::systemErrors_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("no room") << ENOSPC << "Error Number 61 : Disk full";
    QTest::newRow("quota") << EDQUOT << "Error Number 61 : Disk full";
    QTest::newRow("not allowed") << EACCES << "Error Number 70 : Permission denied";
    QTest::newRow("no folder") << ENOENT << "Error Number 76 : Path not found";
    QTest::newRow("name too long") << ENAMETOOLONG << "Error Number 52 : Bad file name or number";
    QTest::newRow("anything else") << EBADF
                                   << "Error Number 75 : Path/File access error (Bad file descriptor)";
}

void ErrorLadderTest::systemErrors()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(orvanta::ErrnoReport(error).text()), text);
}

void ErrorLadderTest::toolsReportThroughIt()
{
    std::ostringstream err;
    const int code = orvanta::RunReportingErrors(
        err, []() -> int { throw std::out_of_range("table 9"); }, "orvanta-build: ");
    QCOMPARE(code, orvanta::kExitRuntimeError);
    QCOMPARE(QString::fromStdString(err.str()), QString("orvanta-build: Error Number 51 : table 9\n"));
    err.str("");
    QCOMPARE(orvanta::RunReportingErrors(err, [] { return orvanta::kExitRefused; }), orvanta::kExitRefused);
    QVERIFY(err.str().empty());
}

QTEST_APPLESS_MAIN(ErrorLadderTest)
#include "error_ladder.moc"
