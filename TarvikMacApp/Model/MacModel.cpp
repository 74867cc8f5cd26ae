#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikUI/Connectors/OAuthConnectors.hpp"
#include "TarvikUI/Team/SystemState.hpp"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <condition_variable>
#include <mutex>
#include <utility>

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

struct TarvikMacModel::RestorationArrival {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<Restoration> restoration;
};

TarvikMacModel::Services TarvikMacModel::Services::standard()
{
    const auto& connection = TarvikMacChatRun::Connection::standard();
    return {&tarvik::MainQueue::shared(), connection.client, &tarvik::SystemClock::shared(), connection};
}

TarvikMacModel::Restoration TarvikMacModel::readRestoration(const std::filesystem::path& start)
{
    auto secrets = TarvikKeychain::store();
    auto kept = TarvikOrbAuth::keptSignIn();
    auto file = start;
    if (kept && file == TarvikMacLibraryStore::url()) {
        auto own = TarvikMacLibraryStore::url(*kept);
        std::error_code ignored;
        if (std::filesystem::exists(own, ignored))
            file = std::move(own);
    }
    auto opening = TarvikMacLibraryStore::prepare(file, *secrets);
    return {std::move(secrets), std::move(kept), std::move(opening)};
}

TarvikMacModel::EarlyRestoration TarvikMacModel::restoreEarly()
{
    return std::make_shared<std::future<Restoration>>(
        std::async(std::launch::async, [] { return readRestoration(TarvikMacLibraryStore::url()); }));
}

TarvikMacModel::TarvikMacModel(std::filesystem::path libraryURL, std::optional<std::filesystem::path> scratchRoot,
                               Services services, EarlyRestoration early)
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
    brain.onAssign([this] { m_sharedBrain.reset(); });
    snapshots.onAssign([this] { m_sharedSnapshots.reset(); });
    output.onAssign([this] {
        if (!std::exchange(m_outputLinesKept, false))
            m_outputLines.reset(output.peek());
    });
    this->libraryURL = std::move(libraryURL);
    // The application's model takes up a sign-in kept from an earlier run before the window first
    // decides what to show: when it started on the default library and the account's own library
    // file is there, that is the one read, and a shared file of older versions still lying beside
    // it is not read at every start for nothing. The keyring is asked on a worker, as it may answer
    // slowly or never; the window shows at once meanwhile.
    if (!scratchRoot) {
        restoring = true;
        m_restorationArrival = std::make_shared<RestorationArrival>();
        m_handoff.start([this, early, start = this->libraryURL.peek(),
                         arrival = m_restorationArrival](std::stop_token) -> tarvik::WorkHandoff::Job {
            auto restored = early ? early->get() : readRestoration(start);
            {
                const std::lock_guard lock(arrival->mutex);
                arrival->restoration = std::move(restored);
            }
            arrival->arrived.notify_all();
            return [this] { takeRestoration(); };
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
    // each time they open, read on the keychain writes' thread (after what this run wrote there)
    // as the keyring may be slow; they show what this run knows meanwhile.
    showsSettings.onAssign([this] {
        if (!showsSettings.peek() || !m_libraryStore)
            return;
        m_libraryStore->inOrder([this, before = library.peek().settings](tarvik::SecretStore& secrets) {
            auto read = TarvikMacLibraryStore::readSharedSecrets(secrets);
            // Runs while the store, and so this model, lives.
            return [this, before, read] {
                // What the person changed meanwhile, or another library opened, wins over what was
                // read before it.
                if (library.peek().settings != before)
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
    m_libraryStore = std::make_unique<TarvikMacLibraryStore>(std::move(secrets), auth.keychainWrites(),
                                                             *m_services.queue);
    m_libraryStore->onProblem = [weakSelf = std::weak_ptr(m_self)](std::optional<std::string> problem) {
        if (const auto self = weakSelf.lock())
            (*self)->saveProblem = std::move(problem);
    };
}

void TarvikMacModel::awaitRestoring(std::chrono::milliseconds limit)
{
    if (!m_restorationArrival)
        return;
    {
        std::unique_lock lock(m_restorationArrival->mutex);
        m_restorationArrival->arrived.wait_for(lock, limit,
                                               [this] { return m_restorationArrival->restoration.has_value(); });
    }
    takeRestoration();
}

void TarvikMacModel::takeRestoration()
{
    std::optional<Restoration> restored;
    {
        const std::lock_guard lock(m_restorationArrival->mutex);
        restored.swap(m_restorationArrival->restoration);
    }
    if (restored)
        finishRestoring(std::move(*restored));
}

void TarvikMacModel::finishRestoring(Restoration restored)
{
    makeLibraryStore(std::move(restored.secrets));
    libraryURL = restored.opening.file;
    // What was just read is what the file holds: it is not written back.
    auto reading = m_libraryStore->open(std::move(restored.opening));
    m_openingLibrary = true;
    library = std::move(reading.library);
    m_openingLibrary = false;
    auth.restore(restored.kept);
    restoring = false;
    decodeTurnsBehind();
}

void TarvikMacModel::decodeTurnsBehind()
{
    std::vector<tarvik::SharedVector<TarvikLinkTurn>> turns;
    for (const auto& folder : library.peek().folders)
        for (const auto& chat : folder.chats)
            turns.push_back(chat.turns);
    m_handoff.startIn(m_turnDecoding, [turns = std::move(turns)](std::stop_token stop) -> tarvik::WorkHandoff::Job {
        for (const auto& each : turns) {
            if (stop.stop_requested())
                break;
            static_cast<void>(each.elements());
        }
        return {};
    });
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

bool TarvikMacModel::useLibrary(std::string_view account)
{
    const auto sharedFile = TarvikMacLibraryStore::url();
    // A scratch model keeps its library where it is.
    if (libraryURL.peek().parent_path() != sharedFile.parent_path())
        return false;
    const auto target = TarvikMacLibraryStore::url(account);
    if (target == libraryURL.peek()) {
        // Back to the library still open: a switch asked for meanwhile is dropped.
        if (m_switchingTo) {
            ++m_switches;
            m_switchingTo.reset();
            switchingLibrary = false;
        }
        return false;
    }
    if (m_switchingTo == target)
        return true;

    m_switchingTo = target;
    const auto number = ++m_switches;
    switchingLibrary = true;
    // The shared file of older versions is taken over, once, by the account it belonged to. It is
    // read for that only when it is not the library in memory, as saved; what is pending for it
    // is on disk before it may be copied.
    m_libraryStore->writeFiles();
    const bool sharedInMemory = libraryURL.peek() == sharedFile && !saveProblem.peek();
    const auto emailInMemory = sharedInMemory ? std::optional(library.peek().settings.email) : std::nullopt;
    m_libraryStore->inOrder([this, number, sharedFile, target, emailInMemory,
                             account = std::string(account)](tarvik::SecretStore& secrets) {
        std::vector<std::string> problems;
        std::error_code ignored;
        if (!std::filesystem::exists(target, ignored) && std::filesystem::exists(sharedFile, ignored)) {
            const auto sharedEmail = emailInMemory ? *emailInMemory
                                                   : TarvikMacLibraryStore::load(sharedFile).settings.email;
            if (tarvik::text::lowercased(sharedEmail) == tarvik::text::lowercased(account))
                problems = TarvikMacLibraryStore::adopt(sharedFile, target, secrets);
        }
        auto opening = std::make_shared<TarvikMacLibraryStore::Opening>(
            TarvikMacLibraryStore::prepare(target, secrets));
        opening->problems.insert(opening->problems.begin(), problems.begin(), problems.end());
        // Runs while the store, and so this model, lives.
        return [this, number, account, opening] { finishSwitch(number, account, std::move(*opening)); };
    });
    return true;
}

void TarvikMacModel::finishSwitch(std::uint64_t number, const std::string& account,
                                  TarvikMacLibraryStore::Opening opening)
{
    if (number != m_switches)
        return;
    m_switchingTo.reset();
    libraryURL = opening.file;
    openChatID = std::nullopt;
    pendingChat = std::nullopt;
    // What was just read is what the file holds: it is not written back (the store rewrites a
    // file that held chats without turns or secrets itself).
    auto reading = m_libraryStore->open(std::move(opening));
    m_openingLibrary = true;
    library = std::move(reading.library);
    m_openingLibrary = false;
    switchingLibrary = false;
    decodeTurnsBehind();
    adoptOpenLibrary(account);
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
    if (!useLibrary(account))
        adoptOpenLibrary(account);
}

void TarvikMacModel::adoptOpenLibrary(const std::string& account)
{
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
