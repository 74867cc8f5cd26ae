#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikUI/Connectors/Keychain.hpp"
#include "TarvikUI/Connectors/OAuthConnectors.hpp"
#include "TarvikUI/Supabase/SupabaseConfig.hpp"
#include "TarvikUI/Team/SystemState.hpp"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace {

constexpr std::string_view macModelWorkHereKey = "ambrel.here.on";
constexpr std::string_view macModelNoKeyringToldKey = "secrets.noKeyringTold";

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
    petEnabled.onAssign([this] { switchPet(); });
    this->libraryURL = std::move(libraryURL);
    // The application's model takes up a sign-in kept from an earlier run before the window first
    // decides what to show: when the account's own library file is there, it is the one read, and
    // a shared file of older versions still lying beside it is not read at every start for
    // nothing. The keyring is asked on a worker, as it may answer slowly or never; the window
    // shows at once meanwhile.
    if (!scratchRoot && this->libraryURL.peek() == TarvikMacLibraryStore::url()) {
        restoring = true;
        m_handoff.start([this, shared = this->libraryURL.peek()](std::stop_token) -> tarvik::WorkHandoff::Job {
            auto secrets = TarvikKeychain::store();
            const auto kept = TarvikOrbAuth::keptSignIn();
            auto file = shared;
            if (kept) {
                auto own = TarvikMacLibraryStore::url(*kept);
                std::error_code ignored;
                if (std::filesystem::exists(own, ignored))
                    file = std::move(own);
            }
            auto opening = std::make_shared<TarvikMacLibraryStore::Opening>(
                TarvikMacLibraryStore::prepare(file, *secrets));
            return [this, secrets, kept, opening] { finishRestoring(secrets, kept, std::move(*opening)); };
        });
    } else {
        makeLibraryStore(TarvikKeychain::store());
        library = m_libraryStore->open(this->libraryURL.peek()).library;
    }

    // Whether a keyring answers is asked off the window's thread; when none did, the person is told
    // once where their secrets are kept instead.
    m_handoff.start([this](std::stop_token) -> tarvik::WorkHandoff::Job {
        const bool noKeyring = TarvikKeychain::noKeyring();
        return [this, noKeyring] {
            const auto defaults = tarvik::UserDefaults::standard();
            if (!noKeyring || defaults->boolean(macModelNoKeyringToldKey))
                return;
            defaults->setBool(macModelNoKeyringToldKey, true);
            notice = "No keyring answered on this computer, so your sign-in and keys are kept in a file only you "
                     "can read: " +
                     (tarvik::folders::appFolder() / "secrets.json").string() + ".";
        };
    });
    if (!scratchRoot) {
        m_systemState = std::make_unique<TarvikSystemState>(TarvikSystemStore::load());
        m_systemState->restoreRoster(*team.peek());
    }
    // Connectors changes the GitHub token behind the library's back: the settings take it up again
    // each time they open, read on a worker as the keyring may be slow; they show what this run
    // knows meanwhile.
    showsSettings.onAssign([this] {
        if (!showsSettings.peek() || !m_libraryStore)
            return;
        m_handoff.start([this, secrets = m_librarySecrets, store = m_libraryStore.get(),
                         before = library.peek().settings](std::stop_token) -> tarvik::WorkHandoff::Job {
            auto read = TarvikMacLibraryStore::readSharedSecrets(*secrets);
            return [this, store, before, read] {
                // What the person changed meanwhile wins over what was read before it.
                if (store != m_libraryStore.get() || library.peek().settings != before)
                    return;
                auto shared = m_libraryStore->withSharedSecrets(before, read);
                if (shared != before)
                    library.mutate([&](TarvikMacLibrary& changed) { changed.settings = std::move(shared); });
            };
        });
    });
    library.onAssign([this] {
        if (!m_openingLibrary && m_libraryStore)
            m_libraryStore->save(library.peek());
    });
}

void TarvikMacModel::makeLibraryStore(std::shared_ptr<tarvik::SecretStore> secrets)
{
    m_librarySecrets = std::move(secrets);
    m_libraryStore = std::make_unique<TarvikMacLibraryStore>(*m_librarySecrets, *m_services.queue);
    m_libraryStore->onProblem = [weakSelf = std::weak_ptr(m_self)](std::optional<std::string> problem) {
        if (const auto self = weakSelf.lock())
            (*self)->saveProblem = std::move(problem);
    };
}

void TarvikMacModel::finishRestoring(std::shared_ptr<tarvik::SecretStore> secrets,
                                     const std::optional<std::string>& kept, TarvikMacLibraryStore::Opening opening)
{
    makeLibraryStore(std::move(secrets));
    libraryURL = opening.file;
    // What was just read is what the file holds: it is not written back.
    auto reading = m_libraryStore->open(std::move(opening));
    m_openingLibrary = true;
    library = std::move(reading.library);
    m_openingLibrary = false;
    auth.restore(kept);
    restoring = false;
}

std::unique_ptr<TarvikMacModel> TarvikMacModel::scratch(Services services)
{
    const auto folder = tarvik::folders::temporary() / ("tarvik-scratch-" + tarvik::Uuid::random().string());
    std::error_code ignored;
    tarvik::folders::createPrivately(folder, ignored);
    return std::make_unique<TarvikMacModel>(folder / "library.json", folder, std::move(services));
}

void TarvikMacModel::flushLibrary()
{
    if (m_libraryStore)
        m_libraryStore->flush();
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

    // The shared file of older versions is taken over, once, by the account it belonged to. It is
    // read for that only when it is not the library in memory, as saved.
    m_libraryStore->flush();
    std::error_code ignored;
    if (!std::filesystem::exists(target, ignored) && std::filesystem::exists(sharedFile, ignored)) {
        const bool sharedInMemory = libraryURL.peek() == sharedFile && !saveProblem.peek();
        const auto sharedEmail = sharedInMemory ? library.peek().settings.email
                                                : TarvikMacLibraryStore::load(sharedFile).settings.email;
        if (tarvik::text::lowercased(sharedEmail) == tarvik::text::lowercased(account))
            m_libraryStore->adopt(sharedFile, target);
    }

    libraryURL = target;
    openChatID = std::nullopt;
    pendingChat = std::nullopt;
    // What was just read is what the file holds: it is not written back (the store rewrites a
    // file that held chats without turns or secrets itself).
    auto reading = m_libraryStore->open(target);
    m_openingLibrary = true;
    library = std::move(reading.library);
    m_openingLibrary = false;
}

void TarvikMacModel::adoptAccount()
{
    // The account is not known yet; the window adopts it once restoring is over.
    if (restoring.peek())
        return;
    TarvikGoogleToken::setSession([weakSelf = std::weak_ptr(m_self)]() -> std::optional<std::string> {
        const auto self = weakSelf.lock();
        if (!self)
            return std::nullopt;
        return (*self)->auth.accessToken();
    });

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
    m_store = std::make_shared<TarvikOrbStore>(storeAccount(), TarvikOrbStore::defaultURL(), *m_services.clock);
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
