#pragma once

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QThread>

// The clipboard's text once it matches `expected`, reading it as another program on this desktop
// would; what it held last when it never does within the wait.
inline QString clipboardMatching(const QRegularExpression& expected)
{
    QElapsedTimer waited;
    waited.start();
    QString text = QGuiApplication::clipboard()->text();
    while (!expected.match(text).hasMatch() && waited.elapsed() < 30'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
        text = QGuiApplication::clipboard()->text();
    }
    return text;
}
