// The classic window under load: searching a large library, drawing the sidebar and the chat pane
// of many rows, and the console holding all the output it keeps. Each is measured beside the same
// work at a small size (or, for the search, beside the one pass of lower-casing it cannot avoid),
// so that the ratios show the work grows with what is shown, not with what is held.

#include "GuiBenchMain.hpp"

#include "TarvikMacApp/ClassicWindow/MacSidebar.hpp"
#include "TarvikMacApp/ClassicWindow/MacWindow.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/TestHost.hpp"

#include <cstdlib>
#include <filesystem>

namespace {

using tarvik::views::TestHost;
using tarvik::views::View;

// A scratch model in a private home, its library holding `chats` chats spread over `folders`.
std::unique_ptr<TarvikMacModel> classicModel(std::size_t chats, std::size_t folders)
{
    // Static, so all models of this process share one home, and calling this again sets the
    // variable to the same path.
    static const auto home = std::filesystem::temp_directory_path() /
                             ("tarvik-bench-" + tarvik::Uuid::random().string());
    ::setenv("TARVIK_HOME", home.c_str(), 1);
    // Secrets are kept in memory, so a run neither reads nor changes the user's real keychain.
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    auto model = TarvikMacModel::scratch();
    TarvikMacLibrary library;
    for (std::size_t index = 0; index < folders; ++index)
        library.folders.push_back(TarvikMacFolder{tarvik::Uuid::random(), "Folder " + std::to_string(index), {}, true});
    // Chats are dealt out in turn: 5,000 over 100 folders gives 50 each. The remainder needs at
    // least one folder whenever there are chats; with no chats the loop does not run.
    for (std::size_t index = 0; index < chats; ++index) {
        TarvikMacChat chat;
        chat.id = tarvik::Uuid::random();
        // The accented capitals mean that lower-casing a title has to deal with more than ASCII.
        chat.title = "Chat about Ünïcode topic " + std::to_string(index);
        chat.repoPath = "/src/Repository-" + std::to_string(index % 37);
        library.folders[index % folders].chats.push_back(std::move(chat));
    }
    // Assigned whole once it is complete, so the model sees a single change instead of one per
    // chat.
    model->library = std::move(library);
    return model;
}

void BM_SidebarSearchKeystroke(benchmark::State& state)
{
    auto model = classicModel(5000, 100);
    TestHost host(View(TarvikMacSidebar{model.get()}), {264, 800});
    // The tap gives the search field the focus, which the typing below depends on.
    host.find(tarvik::views::kind("TextField")).tap();
    // This text occurs in 1,111 of the titles: those whose number is 4, 40 to 49, 400 to 499 or
    // 4000 to 4999. Typing the 2 narrows that to 111.
    host.type("topic 4");
    host.frame();
    int keystroke = 0;
    for (auto _ : state) {
        // Odd turns type a character and even turns delete it, so the query switches between two
        // texts and never grows, however many iterations are run.
        if (++keystroke % 2 == 1)
            host.type("2");
        else
            host.press(tarvik::views::Key::deleteBackward);
        host.frame();
    }
}
BENCHMARK(BM_SidebarSearchKeystroke)->Unit(benchmark::kMillisecond);

// What any search must do once per keystroke: lower-case every title and repository name.
void BM_LowercaseEveryTitleOnce(benchmark::State& state)
{
    // The same library as in the search benchmark; the ratio printed by main means nothing if the
    // two differ in size.
    auto model = classicModel(5000, 100);
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& folder : model->library.peek().folders)
            for (const auto& chat : folder.chats)
                total += tarvik::text::lowercased(chat.title).size() +
                         tarvik::text::lowercased(*chat.repoName()).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_LowercaseEveryTitleOnce)->Unit(benchmark::kMillisecond);

void BM_SidebarFirstFrame(benchmark::State& state)
{
    // Both sizes have 100 folders. With 50 chats, half of the folders hold one chat and the rest
    // are empty; with 5,000 each holds 50.
    auto model = classicModel(static_cast<std::size_t>(state.range(0)), 100);
    for (auto _ : state) {
        TestHost host(View(TarvikMacSidebar{model.get()}), {264, 800});
        host.frame();
    }
}
BENCHMARK(BM_SidebarFirstFrame)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ConsoleFrameAfterAChunk(benchmark::State& state)
{
    auto model = classicModel(1, 1);
    model->projectPath = std::string("/src/site");
    model->pane = TarvikMacModel::Pane::console;
    TarvikFolderProject project;
    project.root = "/src/site";
    project.kind = TarvikFolderProjectKind::node;
    model->project = project;
    std::string output;
    // Adds whole lines until the requested size is reached, so the text may exceed it by less than
    // one line.
    for (int line = 0; output.size() < static_cast<std::size_t>(state.range(0)); ++line)
        output += "[" + std::to_string(line) + "] compiling src/module_" + std::to_string(line % 97) + ".ts\n";
    model->output = output;
    TestHost host(View(TarvikMacWindow{model.get()}), {1240, 800});
    // The existing output is laid out before timing, so an iteration pays only for one more line
    // and the frame that shows it.
    host.frame();
    for (auto _ : state) {
        model->appendOutput("one more line of output\n");
        host.frame();
    }
}
BENCHMARK(BM_ConsoleFrameAfterAChunk)->Arg(40 * 1024)->Arg(4 * 1024 * 1024)->Unit(benchmark::kMillisecond);

void BM_ChatPaneFirstFrame(benchmark::State& state)
{
    // The library can be empty here, because the pane's content comes from the turns set below.
    auto model = classicModel(0, 1);
    std::vector<TarvikLinkTurn> turns;
    for (std::int64_t index = 0; index < state.range(0); ++index) {
        TarvikLinkTurn turn;
        turn.id = tarvik::Uuid::random();
        turn.author = index % 2 == 0 ? TarvikLinkTurn::Author::person : TarvikLinkTurn::Author::tarvik;
        turn.text = "Turn " + std::to_string(index) + ": the build is green and every test passed.";
        turns.push_back(std::move(turn));
    }
    model->turns = std::move(turns);
    for (auto _ : state) {
        // A new window each time, so every iteration lays out the conversation for the first time.
        TestHost host(View(TarvikMacWindow{model.get()}), {1240, 800});
        host.frame();
    }
}
BENCHMARK(BM_ChatPaneFirstFrame)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        // Prints nothing if either benchmark was filtered out or the divisor is zero. With 3 ms
        // against 2 ms it prints 1.50x.
        const auto ratio = [&](const char* what, const char* slow, const char* fast, double bound) {
            const auto a = times.find(slow);
            const auto b = times.find(fast);
            if (a != times.end() && b != times.end() && b->second > 0)
                std::printf("%s: %.2fx (target at most %.0fx)\n", what, a->second / b->second, bound);
        };
        ratio("search keystroke over 5,000 chats against lower-casing them once", "BM_SidebarSearchKeystroke",
              "BM_LowercaseEveryTitleOnce", 2);
        ratio("sidebar first frame, 5,000 chats against 50", "BM_SidebarFirstFrame/5000", "BM_SidebarFirstFrame/50", 3);
        // The names end in the evaluated argument: 4 * 1024 * 1024 is 4194304 and 40 * 1024 is
        // 40960. Changing an Arg above without changing the name here drops the line from the
        // report.
        ratio("console frame after a chunk, 4 MiB against 40 KB", "BM_ConsoleFrameAfterAChunk/4194304",
              "BM_ConsoleFrameAfterAChunk/40960", 3);
        // The data differs by a factor of ten, so a bound of 12 still lets the time grow in step
        // with the turns, unlike the bounds of 3 above, where the data differs about a
        // hundredfold.
        ratio("chat pane first frame, 2,000 turns against 200", "BM_ChatPaneFirstFrame/2000",
              "BM_ChatPaneFirstFrame/200", 12);
    });
}
