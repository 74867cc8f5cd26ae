#pragma once

#include <QByteArray>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

// The main of a benchmark that draws: a Qt application on the off-screen platform unless another
// platform is asked for, then every registered benchmark.
inline int runGuiBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
