/*
 * Runs Python helpers beside the tests and turns what they print into JSON reports the tests can
 * wait for. A DesktopScript starts its helper on construction and kills it on destruction if it is
 * still running. Each wait drains standard output into the stored reports, then searches them,
 * spinning a local event loop until a match turns up, the helper ends or the guard timer fires.
 * driveWindow builds on this for a single run of the accessibility driver.
 */
#include "DesktopScript.hpp"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <chrono>

namespace {

// Only a guard against a helper that hangs: waits end as soon as the awaited thing happens.
constexpr std::chrono::seconds desktopScriptPatience{60};

// Runs the event loop until `done` holds, checking after each report and when the helper ends.
template <class Condition>
bool runDesktopLoopUntil(QProcess& process, Condition done)
{
    // An earlier wait may already have read the wanted report, in which case no further signal
    // would announce it.
    if (done())
        return true;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto check = [&] {
        if (done() || process.state() == QProcess::NotRunning)
            loop.quit();
    };
    // Queued, so the check runs from the loop and not inside the process's own signal emission.
    // The loop is the context object, so both connections end with it and cannot reach the
    // captured locals later.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, check, Qt::QueuedConnection);
    QObject::connect(&process, &QProcess::finished, &loop, check, Qt::QueuedConnection);
    guard.start(desktopScriptPatience);
    // A helper that has already ended sends no more signals, so entering the loop would just sit
    // out the guard time.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    return done();
}

} // namespace

bool onPrivateDesktop()
{
    return !qEnvironmentVariableIsEmpty("TARVIK_DESKTOP_PYTHON");
}

void PrivateDesktopTest::SetUp()
{
    if (!onPrivateDesktop())
        GTEST_SKIP() << "needs the desktop of tests/TarvikViewsDesktop/run-on-private-desktop (ctest runs it there)";
}

DesktopScript::DesktopScript(const QString& script, const QStringList& arguments)
{
    const QString scripts = QStringLiteral(TARVIK_DESKTOP_SCRIPTS "/");
    m_process.start(qEnvironmentVariable("TARVIK_DESKTOP_PYTHON"), QStringList{scripts + script} + arguments);
    // If the start fails, the process stays in NotRunning and later waits return without entering
    // the loop.
    m_process.waitForStarted();
}

DesktopScript::~DesktopScript()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void DesktopScript::readReports()
{
    m_partialLine += m_process.readAllStandardOutput();
    qsizetype end = 0;
    // Output arrives in arbitrary chunks: after `{"a":1}\n{"b"` the first object is stored and
    // `{"b"` stays until its newline comes.
    while ((end = m_partialLine.indexOf('\n')) >= 0) {
        const QJsonDocument report = QJsonDocument::fromJson(m_partialLine.left(end));
        m_partialLine.remove(0, end + 1);
        if (report.isObject())
            m_reports.push_back(report.object());
    }
}

std::optional<QJsonObject> DesktopScript::waitFor(const QString& key)
{
    std::optional<QJsonObject> found;
    runDesktopLoopUntil(m_process, [&] {
        readReports();
        // Reports are never removed, so they may be awaited in any order, and asking for the same
        // key again returns the same first report.
        for (const QJsonObject& report : m_reports) {
            if (report.contains(key)) {
                found = report;
                return true;
            }
        }
        return false;
    });
    return found;
}

QString DesktopScript::errors()
{
    // Reading empties the buffer, so a second call returns only what was written since.
    return QString::fromUtf8(m_process.readAllStandardError());
}

std::vector<std::string> trayMenuEntries(const QJsonObject& menuReport)
{
    std::vector<std::string> entries;
    for (const auto& entry : menuReport["menu"].toArray()) {
        const QJsonObject fields = entry.toObject();
        entries.push_back(fields["separator"].toBool() ? "—" : fields["label"].toString().toStdString());
    }
    return entries;
}

std::optional<QJsonArray> driveWindow(const QProcess& application, const QString& window, const QStringList& steps)
{
    DesktopScript driver("drive_accessible_window.py",
                         QStringList{QString::number(application.processId()), window} + steps);
    if (const auto after = driver.waitFor("after"))
        return (*after)["after"].toArray();
    // A driver that reports an error and exits ends the wait above, and its stored report is then
    // found here at once.
    if (const auto error = driver.waitFor("error"))
        ADD_FAILURE() << window.toStdString() << ": " << (*error)["error"].toString().toStdString();
    else
        ADD_FAILURE() << window.toStdString() << ": " << driver.errors().toStdString();
    return std::nullopt;
}
