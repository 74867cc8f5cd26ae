#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Whether this runs on the desktop made by run-on-private-desktop (an X server, a private session
// bus and the accessibility bus).
bool onPrivateDesktop();

// Tests that need that desktop; run any other way, they skip.
class PrivateDesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// A Python helper run beside the test. It reports in JSON lines; while the test waits for them its
// event loop keeps running, so the application goes on answering the helper over the bus.
class DesktopScript {
public:
    DesktopScript(const QString& script, const QStringList& arguments);
    ~DesktopScript();
    DesktopScript(const DesktopScript&) = delete;
    DesktopScript& operator=(const DesktopScript&) = delete;

    // The first report that has `key`; nothing when the helper ends (or fails to within a minute)
    // without one.
    std::optional<QJsonObject> waitFor(const QString& key);
    // What the helper wrote to its error stream, to show beside a failure.
    QString errors();

private:
    void readReports();

    QProcess m_process;
    std::vector<QJsonObject> m_reports;
    QByteArray m_partialLine;
};

// Runs the accessibility driver over the window named `window` of `application`: the window's
// elements after the last step, or nothing (the failure added) when a step could not be done.
std::optional<QJsonArray> driveWindow(const QProcess& application, const QString& window, const QStringList& steps);

// The entries of a tray menu as the watcher reported them: each label, "—" for a separator.
std::vector<std::string> trayMenuEntries(const QJsonObject& menuReport);
