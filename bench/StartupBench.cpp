// Cold start of the application to its first drawn frame, off screen (or on $DISPLAY when it is
// set), with its peak resident size:
// signed in over a library of 2,000 chats (with and without the shared library file of older
// versions beside the account's), signed out, with no library, and a bare Qt program that opens an
// empty window, in the same run. Each start is a fresh process: the figure counts
// loading the program and its libraries, reading the library and drawing the first frame that shows
// the chats (or the sign-in), not the placeholder shown while they are read. Targets: under 300 ms
// to the first frame and under 150 MB resident.

#include "BigLibrary.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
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
// The longest one start may take to draw its first frame and end.
constexpr auto startLimit = std::chrono::seconds(60);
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
    // A start that never reports its frame, or never ends after it, is given up at the limit and
    // counts as failed: the bench goes on with its other starts.
    const auto giveUp = start + startLimit;
    std::string received;
    char buffer[256];
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp -
                                                                                std::chrono::steady_clock::now());
        pollfd readable{output[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0)
            break;
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        ended = count <= 0;
        if (count > 0)
            received.append(buffer, static_cast<std::size_t>(count));
        if (count > 0 && figures.firstFrameMilliseconds < 0 && received.find("first frame\n") != std::string::npos)
            figures.firstFrameMilliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(output[0]);
    if (!ended) {
        std::fprintf(stderr, "  a start gave no first frame and end within %lld s; it was stopped\n",
                     static_cast<long long>(startLimit.count()));
        ::kill(child, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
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
    constexpr const char* account = "ada@example.org";
    // Each start's home folder, written by a child of its own, so that building the library leaves
    // this process (and the resident high-water mark its children start from) small.
    struct Home {
        const char* name;
        const char* shown;
        bool signedIn;
        // The library lies in the account's own file; with `sharedBeside` the shared file of older
        // versions still lies beside it.
        bool sharedBeside;
    };
    const std::vector<Home> homes{
        {"signed-in", "signed in, 2,000 chats", true, false},
        {"signed-in-shared", "  and the old shared file", true, true},
        {"signed-out", "signed out, old shared file", false, true},
        {"empty", "signed out, no library", false, false},
    };
    std::uintmax_t librarySize = 0;
    for (const auto& home : homes) {
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::setenv("TARVIK_HOME", (folder / home.name).c_str(), 1);
            auto library = tarvik::bench::bigLibrary();
            // Chats that name no agent are the router's, whose group the sidebar opens with, so
            // the first frame draws them.
            for (auto& libraryFolder : library.folders)
                for (auto& chat : libraryFolder.chats)
                    chat.model.reset();
            if (home.signedIn) {
                TarvikMacLibraryStore::save(library, TarvikMacLibraryStore::url(account));
                // The sign-in kept from an earlier run, where the application looks for it.
                tarvik::FileSecretStore secrets(tarvik::folders::appFolder() / "secrets.json");
                secrets.set(TarvikKeychain::service, TarvikOrbAuth::emailAccount, account);
                secrets.set(TarvikKeychain::service, TarvikOrbAuth::refreshAccount, "refresh");
            }
            if (home.sharedBeside)
                TarvikMacLibraryStore::save(library, TarvikMacLibraryStore::url());
            ::_exit(0);
        }
        int writerStatus = 0;
        ::waitpid(writer, &writerStatus, 0);
        std::error_code missing;
        const auto size = fs::file_size(folder / home.name / ".local/share/Tarvik/library.json", missing);
        if (!missing)
            librarySize = std::max(librarySize, size);
    }
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);

    // On a display when one is given (Xvfb, say), else off screen.
    const char* display = std::getenv("DISPLAY");
    // A display that asks for authorisation (xvfb-run's does) refuses a client without its cookie.
    const char* authority = std::getenv("XAUTHORITY");
    const auto environment = [&](const std::string& home) {
        return std::vector<std::string>{
            display ? "DISPLAY=" + std::string(display) : "QT_QPA_PLATFORM=offscreen",
            display && authority ? "XAUTHORITY=" + std::string(authority) : "XAUTHORITY=",
            "TARVIK_HOME=" + (folder / home).string(),
            "TARVIK_SECRETS=file",
            "XDG_RUNTIME_DIR=" + (folder / "runtime").string(),
            "TARVIK_BACKEND_URL=http://127.0.0.1:9",
            "TARVIK_EXIT_AFTER_FIRST_FRAME=1",
        };
    };
    std::vector<std::vector<StartupFigures>> starts(homes.size());
    std::vector<StartupFigures> bare;
    for (int run = 0; run < startupRuns; ++run) {
        for (std::size_t index = 0; index < homes.size(); ++index)
            starts[index].push_back(measureStart({TARVIK_VIRUVIREDARO}, environment(homes[index].name)));
        bare.push_back(measureStart({fs::canonical("/proc/self/exe").string(), bareWindowFlag}, environment("empty")));
    }
    fs::remove_all(folder);

    std::printf("Cold start to the first frame, %s, median of %d starts; peak resident size.\n",
                display ? "on the display" : "off screen", startupRuns);
    std::printf("library: %d chats of %d turns, %.1f MB\n", tarvik::bench::chatCount, tarvik::bench::turnsPerChat,
                static_cast<double>(librarySize) / 1e6);
    std::printf("%-32s %10s %10s\n", "", "first ms", "RSS MB");
    bool failed = false;
    for (std::size_t index = 0; index < homes.size(); ++index) {
        const StartupFigures figures = summarise(starts[index]);
        failed = failed || figures.firstFrameMilliseconds < 0;
        std::printf("%-32s %10.1f %10.1f%s\n", homes[index].shown, figures.firstFrameMilliseconds,
                    figures.residentMegabytes, index == 0 ? "   (targets: < 300 ms, < 150 MB)" : "");
    }
    const StartupFigures empty = summarise(bare);
    std::printf("%-32s %10.1f %10.1f\n", "bare Qt window", empty.firstFrameMilliseconds, empty.residentMegabytes);
    return failed || empty.firstFrameMilliseconds < 0 ? 1 : 0;
}
