#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/KeepAside.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikUI/Connectors/OAuthConnectors.hpp"
#include "TarvikUI/Supabase/SupabaseConfig.hpp"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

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

    const auto& file = this->libraryURL.peek();
    auto reading = TarvikMacLibraryStore::read(file);
    rememberReading(reading, file);
    const bool droppedChats = reading.emptyChatsDropped > 0;
    library = std::move(reading.library);
    m_previousLibrary = library.peek();
    // Chats that never got a turn are not kept: a file that still holds some is rewritten without.
    if (droppedChats)
        writeLibrary();
    library.onAssign([this] { saveLibrary(); });
}

std::unique_ptr<TarvikMacModel> TarvikMacModel::scratch(Services services)
{
    const auto folder = tarvik::folders::temporary() / ("tarvik-scratch-" + tarvik::Uuid::random().string());
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return std::make_unique<TarvikMacModel>(folder / "library.json", folder, std::move(services));
}

void TarvikMacModel::rememberReading(const TarvikMacLibraryStore::Reading& reading, const std::filesystem::path& file)
{
    if (reading.unreadable || !reading.losses.empty())
        m_keepAsideBeforeSaving = file;
    else
        m_keepAsideBeforeSaving.reset();
}

void TarvikMacModel::saveLibrary()
{
    // After a failed write every assignment writes again, so the person's changes reach the disk
    // as soon as it takes them.
    if (library.peek() != m_previousLibrary || saveProblem.peek())
        writeLibrary();
    m_previousLibrary = library.peek();
}

void TarvikMacModel::writeLibrary()
{
    const auto& file = libraryURL.peek();
    try {
        // A file that did not read whole is kept aside before anything is saved over it.
        if (m_keepAsideBeforeSaving == file) {
            tarvik::keepAside(file);
            m_keepAsideBeforeSaving.reset();
        }
        TarvikMacLibraryStore::save(library.peek(), file);
        saveProblem = std::nullopt;
    } catch (const tarvik::FileError& error) {
        saveProblem = std::string("Your changes could not be saved: ") + error.what();
    }
}

void TarvikMacModel::useLibrary(std::string_view account)
{
    const auto sharedFile = TarvikMacLibraryStore::url();
    // A scratch model keeps its library where it is.
    if (libraryURL.peek().parent_path() != sharedFile.parent_path())
        return;
    const auto target = TarvikMacLibraryStore::url(account);
    if (target == libraryURL.peek())
        return;

    // While the shared file is current and saved, the library in memory is what reading it gives,
    // so a large library is not decoded again to take it over.
    const bool sharedInMemory = libraryURL.peek() == sharedFile && !saveProblem.peek();
    // The shared file of older versions is taken over, once, by the account it belonged to.
    bool copiedInMemory = false;
    std::error_code ignored;
    if (!std::filesystem::exists(target, ignored) && std::filesystem::exists(sharedFile, ignored)) {
        const auto sharedEmail = sharedInMemory ? library.peek().settings.email
                                                : TarvikMacLibraryStore::load(sharedFile).settings.email;
        if (tarvik::text::lowercased(sharedEmail) == tarvik::text::lowercased(account))
            copiedInMemory = std::filesystem::copy_file(sharedFile, target, ignored) && sharedInMemory;
    }

    libraryURL = target;
    openChatID = std::nullopt;
    pendingChat = std::nullopt;
    if (copiedInMemory) {
        // The copy holds the same bytes, and a damage found in them is kept aside from the copy.
        if (m_keepAsideBeforeSaving == sharedFile)
            m_keepAsideBeforeSaving = target;
        return;
    }
    auto reading = TarvikMacLibraryStore::read(target);
    rememberReading(reading, target);
    const bool droppedChats = reading.emptyChatsDropped > 0;
    // What was just read is what the file holds: it is not written back unless chats were dropped.
    m_previousLibrary = reading.library;
    library = std::move(reading.library);
    if (droppedChats)
        writeLibrary();
}

void TarvikMacModel::adoptAccount()
{
    TarvikGoogleToken::session = [weakSelf = std::weak_ptr(m_self)]() -> std::optional<std::string> {
        const auto self = weakSelf.lock();
        if (!self)
            return std::nullopt;
        return (*self)->auth.accessToken();
    };

    const std::string account = signedInAccount();
    // A reply, failed or not, belongs to the account it was asked in.
    if (m_replyAccount && account != *m_replyAccount)
        interruptReply();
    useLibrary(account);
    teamStore.use(account);
    customAgentStore.use(account);
    skillStore.use(account);
    overlayStore.use(account);
    refreshWallet();

    auto settings = library.peek().settings;
    settings.email = account;
    if (settings.displayName.empty() && !account.empty())
        settings.displayName = TarvikOrbAuth::suggestedName(account);
    std::error_code ignored;
    if (settings.avatarPath && !std::filesystem::exists(*settings.avatarPath, ignored))
        settings.avatarPath.reset();
    if (settings != library.peek().settings)
        library.mutate([&](TarvikMacLibrary& current) { current.settings = std::move(settings); });
}

void TarvikMacModel::refreshWallet()
{
    if (auth.stage().kind != TarvikOrbAuth::Stage::Kind::signedIn)
        return;
    wallet.refresh([weakSelf = std::weak_ptr(m_self)](std::stop_token stop) -> std::optional<std::string> {
        const auto self = weakSelf.lock();
        if (!self)
            return std::nullopt;
        return (*self)->auth.accessToken(stop);
    });
}

void TarvikMacModel::applyAppearance()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // The application's own panels (file choosers, menus, tooltips) follow the theme's darkness.
    const QColor surface = library.peek().settings.theme.isDark() ? QColor(30, 30, 32) : QColor(240, 240, 242);
    QGuiApplication::setPalette(QPalette(surface, surface));
}

TarvikOrbStore& TarvikMacModel::store()
{
    if (const auto& existing = m_store.peek()) {
        existing->setAccount(storeAccount());
        return *existing;
    }
    m_store = std::make_shared<TarvikOrbStore>(storeAccount(), TarvikOrbStore::defaultURL());
    return *m_store.peek();
}

std::string TarvikMacModel::storeAccount() const
{
    const auto& settings = library.peek().settings;
    if (auto handle = tarvik::text::trimmingWhitespace(settings.handle); !handle.empty())
        return handle;
    const auto& stage = auth.stage();
    if (stage.kind == TarvikOrbAuth::Stage::Kind::signedIn) {
        const auto pieces = tarvik::text::splitDroppingEmpty(stage.text, '@');
        return pieces.empty() ? std::string() : std::string(pieces.front());
    }
    if (auto name = tarvik::text::trimmingWhitespace(settings.displayName); !name.empty())
        return name;
    return "you";
}
