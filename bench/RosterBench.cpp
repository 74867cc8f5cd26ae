// Restoring the phone-style roster at start from a system state document of 50 agents the person
// wrote (each with its grant), 20 teams and 5,000 chat messages: reading the document and putting
// its agents, grants and teams on the roster, beside reading the document alone (target: at most
// 1.5x that).
#include "TarvikKit/Team/PromptBuilder.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/Team/SystemState.hpp"
#include "TarvikUI/Team/TeamModel.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A private home holding the document, written once before the first measurement.
class RosterHome {
public:
    RosterHome()
    {
        ::setenv("TARVIK_HOME", m_folder.c_str(), 1);
        TarvikSystemState state;
        for (int index = 0; index < 50; ++index) {
            const std::string id = tarvik::Uuid::random().string();
            auto drafted = TarvikPromptBuilder::draft(
                "Reviews every change for missing tests. Never merges without a green build. Success is fewer "
                "bugs reaching people.",
                "Agent " + std::to_string(index), TarvikAgentRole::qa, "", id, tarvik::Date{1000.0 + index});
            state.created.emplace(id, drafted.config);
            state.grants.emplace_back(id, TarvikAgentGrant::standard(TarvikAgentRole::qa));
        }
        state.hired = {"luna", "forge", "iris"};
        for (int team = 0; team < 20; ++team)
            state.teams.push_back({tarvik::Uuid::random().string(), "Team " + std::to_string(team), {"forge"}, {}});
        for (int message = 0; message < 5000; ++message)
            state.chats["chat-" + std::to_string(message % 40)].push_back(
                {tarvik::Uuid::random(),
                 message % 2 ? TarvikChatMessage::Author{TarvikChatMessage::Person{}}
                             : TarvikChatMessage::Author{TarvikChatMessage::Agent{"forge", "Forge"}},
                 "Message " + std::to_string(message) + " about the release plan and what is left to do.",
                 tarvik::Date{2000.0 + message}});
        TarvikSystemStore::save(state);
        tarvik::BackgroundSaver::shared().flush();
    }
    ~RosterHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::filesystem::path m_folder = std::filesystem::temp_directory_path() /
                                     ("tarvik-roster-bench-" + tarvik::Uuid::random().string());
};

const RosterHome& rosterHome()
{
    static const RosterHome home;
    return home;
}

void BM_SystemStoreLoad(benchmark::State& state)
{
    rosterHome();
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikSystemStore::load());
}
BENCHMARK(BM_SystemStoreLoad)->Unit(benchmark::kMillisecond);

void BM_RosterRestore(benchmark::State& state)
{
    rosterHome();
    for (auto _ : state) {
        TarvikTeamModel roster({}, {});
        TarvikSystemStore::load().restoreRoster(roster);
        benchmark::DoNotOptimize(roster.members.peek().data());
    }
}
BENCHMARK(BM_RosterRestore)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
