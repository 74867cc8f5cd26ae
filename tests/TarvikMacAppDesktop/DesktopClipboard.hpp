#pragma once

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QTimer>

// The clipboard's text once it matches `expected`, reading it as another program on this desktop
// would; what it held last when it never does within the wait.
// The clipboard is read again after each event the loop handles: its owner's change arrives as one.
inline QString clipboardMatching(const QRegularExpression& expected)
{
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&late] { late = true; });
    deadline.start(30'000);
    QString text = QGuiApplication::clipboard()->text();
    while (!expected.match(text).hasMatch() && !late) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        text = QGuiApplication::clipboard()->text();
    }
    return text;
}
