#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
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

TEST(WindowHost, CtrlQQuitsTheApplicationEvenWhileATextFieldHasTheFocus)
{
    Tracked<std::string> typed;
    WindowHost window(TextField("Name", Binding<std::string>(typed)), {.title = "Quit", .defaultSize = {240, 120}});
    window.show();
    QTimer::singleShot(0, [&] {
        // Focus in the field first: a field takes plain keys, never the quit key.
        const QPointF inField(120, 60);
        QMouseEvent press(QEvent::MouseButtonPress, inField, inField, Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.window(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, inField, inField, Qt::LeftButton, {}, {});
        QCoreApplication::sendEvent(window.window(), &release);
        QKeyEvent quitKey(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QString(QChar(0x11)));
        QCoreApplication::sendEvent(window.window(), &quitKey);
    });
    // Ends the loop with a failure should the key not quit, so a broken build fails instead of hanging.
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(60'000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}
