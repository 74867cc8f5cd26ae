// Cold start of the application to its first drawn frame, off screen, over a library of 2,000
// chats, with its peak resident size; beside the same start with no library and a bare Qt program
// that opens an empty window, in the same run. Each start is a fresh process: the figure counts
// loading the program and its libraries, reading the library and drawing. Targets: under 300 ms
// to the first frame and under 150 MB resident.

#include "BigLibrary.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int startupRuns = 7;
constexpr const char* bareWindowFlag = "--bare-window";

struct StartupFigures {
    double firstFrameMilliseconds = -1;
    double residentMegabytes = -1;
};

// Starts `arguments` with `environment`, times it to its "first frame" line and reads its peak
// resident size once it has ended; negative figures when it failed.
StartupFigures measureStart(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    int output[2];
    if (::pipe(output) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    StartupFigures figures;
    if (spawned != 0) {
        ::close(output[0]);
        return figures;
    }
    std::string received;
    char buffer[256];
    while (received.find("first frame\n") == std::string::npos) {
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    if (received.find("first frame\n") != std::string::npos)
        figures.firstFrameMilliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ::close(output[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    figures.residentMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return figures;
}

// The median time and the largest resident size of several starts.
StartupFigures summarise(std::vector<StartupFigures> runs)
{
    std::sort(runs.begin(), runs.end(),
              [](const auto& a, const auto& b) { return a.firstFrameMilliseconds < b.firstFrameMilliseconds; });
    StartupFigures summary{runs[runs.size() / 2].firstFrameMilliseconds, 0};
    for (const auto& run : runs) {
        if (run.firstFrameMilliseconds < 0 || run.residentMegabytes < 0)
            return {};
        summary.residentMegabytes = std::max(summary.residentMegabytes, run.residentMegabytes);
    }
    return summary;
}

// The comparison: a Qt program that opens one empty window and reports once it has drawn it.
class StartupBareWindow final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(0, 0, width(), height()), Qt::white);
        if (m_reported)
            return;
        m_reported = true;
        QTimer::singleShot(0, [] {
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool m_reported = false;
};

int runBareWindow(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    StartupBareWindow window;
    window.resize(1240, 800);
    window.show();
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], bareWindowFlag) == 0)
        return runBareWindow(argc, argv);

    std::string pattern = (fs::temp_directory_path() / "tarvik-startup-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    ::setenv("TARVIK_HOME", (folder / "home").c_str(), 1);
    // Written by a child of its own, so that building it leaves this process (and the resident
    // high-water mark its children start from) small.
    const pid_t writer = ::fork();
    if (writer == 0) {
        TarvikMacLibraryStore::save(tarvik::bench::bigLibrary(), TarvikMacLibraryStore::url());
        ::_exit(0);
    }
    int writerStatus = 0;
    ::waitpid(writer, &writerStatus, 0);
    std::error_code missing;
    const auto librarySize = fs::file_size(TarvikMacLibraryStore::url(), missing);
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);

    const auto environment = [&](const std::string& home) {
        return std::vector<std::string>{
            "QT_QPA_PLATFORM=offscreen",
            "TARVIK_HOME=" + (folder / home).string(),
            "XDG_RUNTIME_DIR=" + (folder / "runtime").string(),
            "TARVIK_BACKEND_URL=http://127.0.0.1:9",
            "TARVIK_EXIT_AFTER_FIRST_FRAME=1",
        };
    };
    std::vector<StartupFigures> withLibrary;
    std::vector<StartupFigures> withoutLibrary;
    std::vector<StartupFigures> bare;
    for (int run = 0; run < startupRuns; ++run) {
        withLibrary.push_back(measureStart({TARVIK_VIRUVIREDARO}, environment("home")));
        withoutLibrary.push_back(measureStart({TARVIK_VIRUVIREDARO}, environment("empty-home")));
        bare.push_back(measureStart({fs::canonical("/proc/self/exe").string(), bareWindowFlag}, environment("home")));
    }
    fs::remove_all(folder);

    const StartupFigures app = summarise(withLibrary);
    const StartupFigures fresh = summarise(withoutLibrary);
    const StartupFigures empty = summarise(bare);
    std::printf("Cold start to the first frame, off screen, median of %d starts; peak resident size.\n", startupRuns);
    std::printf("library: %d chats of %d turns, %.1f MB\n", tarvik::bench::chatCount, tarvik::bench::turnsPerChat,
                static_cast<double>(librarySize) / 1e6);
    std::printf("%-28s %10s %10s\n", "", "first ms", "RSS MB");
    std::printf("%-28s %10.1f %10.1f   (targets: < 300 ms, < 150 MB)\n", "viruviredaro, 2,000 chats",
                app.firstFrameMilliseconds, app.residentMegabytes);
    std::printf("%-28s %10.1f %10.1f\n", "viruviredaro, no library", fresh.firstFrameMilliseconds,
                fresh.residentMegabytes);
    std::printf("%-28s %10.1f %10.1f\n", "bare Qt window", empty.firstFrameMilliseconds, empty.residentMegabytes);
    return app.firstFrameMilliseconds < 0 || fresh.firstFrameMilliseconds < 0 || empty.firstFrameMilliseconds < 0 ? 1
                                                                                                                  : 0;
}
