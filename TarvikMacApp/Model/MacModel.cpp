#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikUI/Supabase/SupabaseConfig.hpp"

namespace {

constexpr std::string_view macModelWorkHereKey = "ambrel.here.on";

// A store's file: the scratch file when the model runs on a scratch folder, else the guest file
// in the application's folder.
std::filesystem::path macModelStoreFile(const std::optional<std::filesystem::path>& scratchRoot,
                                        std::string_view baseName)
{
    if (scratchRoot)
        return *scratchRoot / (std::string(baseName) + ".json");
    return tarvik::folders::appFolder() / (std::string(baseName) + "-guest.json");
}

} // namespace

TarvikMacModel::Services TarvikMacModel::Services::standard()
{
    const auto& connection = TarvikMacChatRun::Connection::standard();
    return {&tarvik::MainQueue::shared(), connection.client, &tarvik::SystemClock::shared(), connection};
}

TarvikMacModel::TarvikMacModel(std::filesystem::path libraryURL, std::optional<std::filesystem::path> scratchRoot,
                               Services services)
    : teamStore(macModelStoreFile(scratchRoot, "teams")),
      customAgentStore(scratchRoot ? *scratchRoot / "custom-agents.json"
                                   : TarvikOrbCustomAgentStore::url(std::nullopt)),
      skillStore(macModelStoreFile(scratchRoot, "skills")),
      overlayStore(macModelStoreFile(scratchRoot, "agent-skills")),
      auth(*services.queue, services.session, *services.clock),
      wallet(*services.queue, *services.clock),
      workHere(tarvik::UserDefaults::standard()->boolean(macModelWorkHereKey)),
      team(std::make_shared<TarvikTeamModel>(std::vector<TarvikAgentLook>{}, std::set<std::string>{})),
      relay(TarvikSupabaseConfig::linkRelayURL()),
      m_services(std::move(services))
{
    workHere.onAssign([this] { tarvik::UserDefaults::standard()->setBool(macModelWorkHereKey, workHere.peek()); });
    this->libraryURL = std::move(libraryURL);
    library = TarvikMacLibraryStore::load(this->libraryURL.peek());
    m_savedLibrary = library.peek();
    library.onAssign([this] { saveLibrary(); });
}

TarvikMacModel::~TarvikMacModel()
{
    *m_self = nullptr;
}

std::unique_ptr<TarvikMacModel> TarvikMacModel::scratch(Services services)
{
    const auto folder = tarvik::folders::temporary() / ("tarvik-scratch-" + tarvik::Uuid::random().string());
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return std::make_unique<TarvikMacModel>(folder / "library.json", folder, std::move(services));
}

void TarvikMacModel::saveLibrary()
{}

void TarvikMacModel::useLibrary(std::string_view)
{}

void TarvikMacModel::adoptAccount()
{}

void TarvikMacModel::refreshWallet()
{}

void TarvikMacModel::applyAppearance()
{}

TarvikOrbStore& TarvikMacModel::store()
{
    if (!m_store.peek())
        m_store = std::make_shared<TarvikOrbStore>(storeAccount(), TarvikOrbStore::defaultURL());
    return *m_store.peek();
}

std::string TarvikMacModel::storeAccount() const
{
    return "you";
}
