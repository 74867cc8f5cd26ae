#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikViews/ApplicationCommand.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

using namespace tarvik::views;

namespace {

struct Status {
    tarvik::views::Tracked<std::string> text{"waiting"};
};

struct StatusView {
    Status* status;
    View body() const { return Text(status->text.get()); }
};

bool shows(detail::Graph& graph, const std::string& text)
{
    std::function<bool(detail::Node&)> visit = [&](detail::Node& node) {
        if (node.desc && node.desc->text(node) == text)
            return true;
        for (auto& child : node.children) {
            if (visit(*child))
                return true;
        }
        return false;
    };
    return graph.root() && visit(*graph.root());
}

} // namespace

TEST(WindowHost, RunsWhatAWorkerThreadPostsToTheMainQueue)
{
    Status status;
    WindowHost window(StatusView{&status}, {.title = "Main queue", .defaultSize = {240, 120}});
    window.show();
    const auto mainThread = std::this_thread::get_id();
    std::atomic<bool> ranOnMainThread{false};
    std::jthread worker([&] {
        tarvik::MainQueue::shared().post([&] {
            ranOnMainThread = std::this_thread::get_id() == mainThread;
            status.text = "from the worker";
        });
    });
    worker.join();

    // The test's thread runs Qt's event loop, as the application's main thread does, until the
    // window shows the change; the limit only keeps a broken build from hanging.
    QElapsedTimer limit;
    limit.start();
    while (!shows(window.graph(), "from the worker") && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(ranOnMainThread);
    EXPECT_TRUE(shows(window.graph(), "from the worker"));
}

// The window's timer may not run once while an animation plays: on a loaded machine, or while
// another program holds the X server, the main thread can be held up past the animation's end
// right after the frame that started it. The window still owes the animation's last frame, and
// draws it with no event reaching it.
TEST(WindowHost, DrawsTheLastFrameOfAnAnimationThatEndedWhileTheMainThreadWasHeldUp)
{
    constexpr double duration = 0.02;
    struct Root {
        Tracked<bool>* shown;
        View body() const
        {
            // Coming on screen holds the main thread until the animation that brings it in is over.
            const auto holdUp = [] {
                QElapsedTimer held;
                held.start();
                while (held.elapsed() <= 1000 * duration + 1) {}
            };
            // In the place of a view of the same size, so that nothing else moves.
            return If(shown->get(), View(Color::red).transition(Transition::opacityTransition()).onAppear(holdUp),
                      View(Color::white));
        }
    };
    Tracked<bool> shown{false};
    WindowHost window(Root{&shown}, {.title = "Held up", .defaultSize = {200, 200}});
    window.show();
    QWindow& shownWindow = *window.window();
    const auto middle = [&] {
        const QImage picture = shownWindow.screen()->grabWindow(shownWindow.winId()).toImage();
        return picture.rect().contains(100, 100) ? picture.pixelColor(100, 100) : QColor();
    };
    // The limits only keep a broken build from hanging.
    QElapsedTimer limit;
    limit.start();
    while (middle() != QColor(Qt::white) && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(middle(), QColor(Qt::white));

    withAnimation(Animation::linear(duration), [&] { shown = true; });
    limit.restart();
    while (middle() != QColor(Qt::red) && limit.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(middle(), QColor(Qt::red));
}

TEST(WindowHost, AnApplicationCommandTakesItsKeyWhateverHasTheFocusAndOnlyWhileItLives)
{
    struct Case {
        const char* name;
        bool commandLives;
        int status; // of the event loop
        bool viewGotTheKey;
    };
    const Case cases[] = {
        {"the application's quit command ends the loop, past the focused field", true, 0, false},
        {"without it the key reaches the window's views", false, 2, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Tracked<std::string> typed;
        bool viewGotTheKey = false;
        WindowHost window(
            VStack({TextField("Name", Binding<std::string>(typed)).frame({.height = 60}),
                    Button("Own", [&viewGotTheKey] { viewGotTheKey = true; }).keyboardShortcut(KeyboardShortcut("q"))}),
            {.title = "Quit", .defaultSize = {240, 120}});
        bool quitRan = false;
        std::optional<ApplicationCommand> quit;
        if (entry.commandLives)
            quit.emplace(KeyboardShortcut("q"), [&quitRan] {
                quitRan = true;
                QCoreApplication::exit(0);
            });
        window.show();
        // The window's views are built at its first frame; the limit only keeps a broken build from
        // hanging.
        QElapsedTimer limit;
        limit.start();
        while (!shows(window.graph(), "Own") && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(shows(window.graph(), "Own"));
        QTimer::singleShot(0, [&] {
            // Focus in the field first: a field takes plain keys, never the quit key.
            const QPointF inField(120, 30);
            QMouseEvent press(QEvent::MouseButtonPress, inField, inField, Qt::LeftButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(window.window(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, inField, inField, Qt::LeftButton, {}, {});
            QCoreApplication::sendEvent(window.window(), &release);
            QKeyEvent quitKey(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QString(QChar(0x11)));
            QCoreApplication::sendEvent(window.window(), &quitKey);
            // The key was delivered before `sendEvent` returned, so whether it quit is known now. A
            // timer would race the quit: the loop fires every due timer (the window's frame timer
            // makes the pass) before it sees that it was asked to end.
            if (!quitRan)
                QCoreApplication::exit(2);
        });
        EXPECT_EQ(QCoreApplication::exec(), entry.status);
        EXPECT_EQ(viewGotTheKey, entry.viewGotTheKey);
        EXPECT_TRUE(typed.peek().empty());
    }
}
