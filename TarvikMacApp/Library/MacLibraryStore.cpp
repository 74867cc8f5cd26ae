#include "TarvikMacApp/Library/MacLibraryStore.hpp"

#include "TarvikMacApp/AccountStore/OrbAuth.hpp"

#include "TarvikPlatform/AccountFile.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/KeepAside.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/SecretStore.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>

namespace {

constexpr std::string_view librarySecretService = "app.tarvik.library";

struct LibrarySecretField {
    std::string_view name;
    // How the person knows it.
    std::string_view shown;
    std::optional<std::string> TarvikMacSettings::*field;
    // The keychain item the whole application shares for it, whatever the library file: the
    // GitHub token is the GitHub connector's, so Connectors and Integrations know one token.
    std::optional<std::pair<std::string_view, std::string_view>> shared;
};
constexpr std::array<LibrarySecretField, 2> librarySecretFields{{
    {"githubToken", "GitHub token", &TarvikMacSettings::githubToken,
     std::pair<std::string_view, std::string_view>{"app.tarvik.connectors", "connector.github"}},
    {"mediaKey", "media key", &TarvikMacSettings::mediaKey, std::nullopt},
}};

// Where the secret `field` of the library `file` is kept: its service and account.
std::pair<std::string, std::string> librarySecretItem(const std::filesystem::path& file,
                                                      const LibrarySecretField& field)
{
    if (field.shared)
        return {std::string(field.shared->first), std::string(field.shared->second)};
    return {std::string(librarySecretService), file.stem().string() + "." + std::string(field.name)};
}

// Takes every occurrence of the secrets, as the JSON writer spells them, out of a file's text.
void libraryScrub(std::string& text, const std::array<std::optional<std::string>, 2>& secrets)
{
    for (const auto& secret : secrets) {
        if (!secret || secret->empty())
            continue;
        const std::string spelled = tarvik::json::dump(tarvik::json::Value(*secret));
        for (auto at = text.find(spelled); at != std::string::npos; at = text.find(spelled, at + 2))
            text.replace(at, spelled.size(), "\"\"");
    }
}

// A library file's text. A regular file is mapped from the page cache rather than copied: a large
// library is then parsed where it lies, without first filling 20 MB of fresh memory, which costs
// more at start than parsing. Saves rename a new file over the old one, so a mapped file never
// changes while it is read, nor while chats whose turns are still to be decoded keep it.
class LibraryFileText {
public:
    // Throws FileError when the file is there but cannot be read.
    explicit LibraryFileText(const std::filesystem::path& path)
    {
        const tarvik::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (file && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            m_mappedSize = static_cast<std::size_t>(info.st_size);
            m_mapping = ::mmap(nullptr, m_mappedSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.get(), 0);
            if (m_mapping != MAP_FAILED)
                return;
        }
        // Missing, empty, special and unmappable files are read the ordinary way, which also says
        // why one cannot be read.
        m_read = tarvik::readFileIfPresent(path);
    }
    ~LibraryFileText()
    {
        if (m_mapping != MAP_FAILED)
            ::munmap(m_mapping, m_mappedSize);
    }
    LibraryFileText(const LibraryFileText&) = delete;
    LibraryFileText& operator=(const LibraryFileText&) = delete;

    // Nothing when the file is missing.
    std::optional<std::string_view> text() const
    {
        if (m_mapping != MAP_FAILED)
            return std::string_view(static_cast<const char*>(m_mapping), m_mappedSize);
        return m_read;
    }
    // The bytes after the text that may be read: the rest of a mapping's last page, which the
    // system fills with zeros.
    std::size_t readableBeyond() const
    {
        if (m_mapping == MAP_FAILED)
            return 0;
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        return (page - m_mappedSize % page) % page;
    }

private:
    void* m_mapping = MAP_FAILED;
    std::size_t m_mappedSize = 0;
    std::optional<std::string> m_read;
};

// Writes the library file's text straight from the records, each naming its keys in sorted order,
// in the layout of nlohmann's pretty printer (two spaces a level, "key": value, escapes as it makes
// them): a large library is written without first building its whole JSON tree twice over.
class LibraryTextWriter {
public:
    explicit LibraryTextWriter(std::string& out)
        : m_out(out),
          m_serializer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                       nlohmann::json::error_handler_t::replace)
    {}

    void library(const TarvikMacLibrary& library)
    {
        open('{');
        key("folders");
        array(library.folders, [&](const TarvikMacFolder& folder) { this->folder(folder); });
        next();
        key("settings");
        value(tarvik::json::encode(library.settings));
        close('}');
    }

private:
    void folder(const TarvikMacFolder& folder)
    {
        open('{');
        key("chats");
        array(folder.chats, [&](const TarvikMacChat& chat) { this->chat(chat); });
        next();
        key("id");
        string(folder.id.string());
        next();
        key("isExpanded");
        m_out += folder.isExpanded ? "true" : "false";
        next();
        key("name");
        string(folder.name);
        close('}');
    }

    void chat(const TarvikMacChat& chat)
    {
        open('{');
        key("created");
        number(chat.created.sinceReferenceDate);
        next();
        key("id");
        string(chat.id.string());
        next();
        key("lastActive");
        number(chat.lastActive.sinceReferenceDate);
        for (const auto& [name, text] : {std::pair{"model", &chat.model}, std::pair{"remote", &chat.remote},
                                         std::pair{"repoPath", &chat.repoPath}}) {
            if (*text) {
                next();
                key(name);
                string(**text);
            }
        }
        next();
        key("run");
        value(tarvik::json::encode(chat.run));
        next();
        key("title");
        string(chat.title);
        next();
        key("turns");
        array(chat.turns.elements(), [&](const TarvikLinkTurn& turn) { this->turn(turn); });
        next();
        key("unread");
        m_out += std::to_string(chat.unread);
        close('}');
    }

    void turn(const TarvikLinkTurn& turn)
    {
        open('{');
        if (turn.agent) {
            key("agent");
            string(*turn.agent);
            next();
        }
        key("at");
        number(turn.at.sinceReferenceDate);
        next();
        key("author");
        string(tarvik::rawName(turn.author));
        next();
        key("chat");
        string(turn.chat.string());
        next();
        key("chatTitle");
        string(turn.chatTitle);
        if (turn.evidence) {
            next();
            key("evidence");
            string(*turn.evidence);
        }
        next();
        key("id");
        string(turn.id.string());
        next();
        key("text");
        string(turn.text);
        close('}');
    }

    template <class T, class Write>
    void array(const std::vector<T>& elements, Write write)
    {
        if (elements.empty()) {
            m_out += "[]";
            return;
        }
        open('[');
        for (std::size_t index = 0; index < elements.size(); ++index) {
            if (index > 0)
                next();
            write(elements[index]);
        }
        close(']');
    }

    void open(char bracket)
    {
        m_out += bracket;
        m_depth += 2;
        m_out += '\n';
        m_out.append(m_depth, ' ');
    }
    void next()
    {
        m_out += ",\n";
        m_out.append(m_depth, ' ');
    }
    void close(char bracket)
    {
        m_depth -= 2;
        m_out += '\n';
        m_out.append(m_depth, ' ');
        m_out += bracket;
    }
    void key(std::string_view name)
    {
        m_out += '"';
        m_out += name;
        m_out += "\": ";
    }

    void string(std::string_view text)
    {
        // Bytes that are not UTF-8 are replaced as the printer replaces them.
        if (!tarvik::text::isValidUtf8(text)) {
            m_serializer.dump(nlohmann::json(std::string(text)), true, false, 2, m_depth);
            return;
        }
        static constexpr char hex[] = "0123456789abcdef";
        m_out += '"';
        std::size_t plain = 0;
        for (std::size_t at = 0; at < text.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            if (byte >= 0x20 && byte != '"' && byte != '\\')
                continue;
            m_out.append(text, plain, at - plain);
            plain = at + 1;
            switch (byte) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '\b': m_out += "\\b"; break;
            case '\f': m_out += "\\f"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            default:
                m_out += "\\u00";
                m_out += hex[byte >> 4];
                m_out += hex[byte & 0xF];
            }
        }
        m_out.append(text, plain, text.size() - plain);
        m_out += '"';
    }

    void number(double value) { m_serializer.dump(nlohmann::json(value), true, false, 2, m_depth); }

    // Anything else: sorted by the JSON tree's own map, printed at this depth.
    void value(const tarvik::json::Value& ordered)
    {
        m_serializer.dump(nlohmann::json(ordered), true, false, 2, m_depth);
    }

    std::string& m_out;
    nlohmann::detail::serializer<nlohmann::json> m_serializer;
    unsigned m_depth = 0;
};

void libraryWrite(std::string_view text, const std::filesystem::path& to)
{
    std::error_code ignored;
    tarvik::folders::createPrivately(to.parent_path(), ignored);
    tarvik::AtomicWriteOptions options;
    options.temporaryName = ".library-" + tarvik::Uuid::random().string() + ".tmp";
    tarvik::writeAtomically(to, text, options);
}

} // namespace

std::filesystem::path TarvikMacLibraryStore::url()
{
    return tarvik::folders::appFolder() / "library.json";
}

std::filesystem::path TarvikMacLibraryStore::url(std::optional<std::string_view> account)
{
    if (account && account->empty())
        account.reset();
    return url().parent_path() / tarvik::accountFileName("library", account);
}

TarvikMacLibraryStore::Reading TarvikMacLibraryStore::read(const std::filesystem::path& from)
{
    Reading reading;
    try {
        // Kept by the chats whose turns are decoded from it when first read.
        const auto file = std::make_shared<const LibraryFileText>(from);
        const auto text = file->text();
        if (!text)
            return reading;
        reading.library = TarvikMacLibrary::read(*text, tarvik::SystemClock::shared().now(), &reading.losses,
                                                 file->readableBeyond(), file);
    } catch (const tarvik::FileError&) {
        reading.unreadable = true;
    } catch (const tarvik::json::DecodeError&) {
        reading.unreadable = true;
    }
    reading.emptyChatsDropped = reading.library.dropEmptyChats();
    return reading;
}

std::string TarvikMacLibraryStore::encode(const TarvikMacLibrary& library)
{
    // Grown to 20 MB a byte at a time the text would be copied over and over; the last one's size
    // is a good guess at the next one's.
    static std::atomic<std::size_t> lastSize{0};
    std::string text;
    text.reserve(lastSize.load(std::memory_order_relaxed) * 9 / 8);
    LibraryTextWriter(text).library(library);
    lastSize.store(text.size(), std::memory_order_relaxed);
    return text;
}

void TarvikMacLibraryStore::save(const TarvikMacLibrary& library, const std::filesystem::path& to)
{
    libraryWrite(encode(library), to);
}

TarvikMacLibraryStore::TarvikMacLibraryStore(tarvik::SecretStore& secrets, tarvik::MainQueue& queue,
                                             std::chrono::milliseconds delay, tarvik::BackgroundSaver& saver)
    : m_secrets(std::shared_ptr<void>(), &secrets),
      m_ownWrites(std::make_unique<TarvikOrbKeychainWrites>()),
      m_writes(*m_ownWrites),
      m_post(queue.poster()),
      m_delay(delay),
      m_saver(saver)
{}

TarvikMacLibraryStore::TarvikMacLibraryStore(std::shared_ptr<tarvik::SecretStore> secrets,
                                             TarvikOrbKeychainWrites& writes, tarvik::MainQueue& queue,
                                             std::chrono::milliseconds delay, tarvik::BackgroundSaver& saver)
    : m_secrets(std::move(secrets)), m_writes(writes), m_post(queue.poster()), m_delay(delay), m_saver(saver)
{}

TarvikMacLibraryStore::~TarvikMacLibraryStore()
{
    m_self.reset();
    writeFiles();
    if (const auto failure = m_saver.failure(m_file))
        std::fprintf(stderr, "Your changes could not be saved: %s\n", failure->c_str());
}

TarvikMacLibraryStore::Opening TarvikMacLibraryStore::prepare(const std::filesystem::path& file,
                                                              tarvik::SecretStore& secrets)
{
    Opening opening;
    opening.file = file;
    opening.reading = read(file);
    std::error_code ignored;
    opening.existed = std::filesystem::exists(file, ignored);
    for (std::size_t index = 0; index < librarySecretFields.size(); ++index) {
        auto& value = opening.reading.library.settings.*librarySecretFields[index].field;
        opening.inFile[index] = value;
        if (value) {
            // A secret the store refuses is kept nowhere else: it lasts for this run, in memory.
            opening.stored[index] = value;
            if (auto problem = keepSecret(secrets, file, index, value))
                opening.problems.push_back(std::move(*problem));
            continue;
        }
        try {
            const auto [service, account] = librarySecretItem(file, librarySecretFields[index]);
            value = secrets.get(service, account);
            opening.stored[index] = value;
        } catch (const tarvik::SecretStoreError& error) {
            // Read as not set; nothing is written over the stored one until it is changed here.
            opening.problems.push_back("The " + std::string(librarySecretFields[index].shown) +
                                       " could not be read from this computer's keyring: " + error.reason);
        }
    }
    return opening;
}

TarvikMacLibraryStore::Reading TarvikMacLibraryStore::open(const std::filesystem::path& file)
{
    // What is pending for the file is on disk before it is read again.
    flush();
    return open(prepare(file, *m_secrets));
}

TarvikMacLibraryStore::Reading TarvikMacLibraryStore::open(Opening opening)
{
    // Secret writes still pending name their own file's items: they need not be awaited.
    writeFiles();
    m_file = opening.file;
    m_latest.reset();
    m_secretState = opening.stored;
    {
        const std::lock_guard lock(m_mutex);
        if (opening.reading.unreadable || !opening.reading.losses.empty())
            m_keepAside.insert(m_file);
        m_secretsToScrub = opening.inFile;
    }
    for (auto& problem : opening.problems)
        report(std::move(problem));

    const bool fileHeldSecrets = std::ranges::any_of(opening.inFile, [](const auto& held) { return held.has_value(); });
    if (fileHeldSecrets || opening.reading.emptyChatsDropped > 0) {
        m_latest = forFile(opening.reading.library);
        schedule(m_latest, true);
    } else if (!opening.existed) {
        // What a missing file reads as: nothing to write until it changes.
        m_latest = forFile(opening.reading.library);
    }
    return std::move(opening.reading);
}

std::optional<std::string> TarvikMacLibraryStore::keepSecret(tarvik::SecretStore& secrets,
                                                             const std::filesystem::path& file, std::size_t index,
                                                             const std::optional<std::string>& value)
{
    const auto& field = librarySecretFields[index];
    try {
        const auto [service, account] = librarySecretItem(file, field);
        secrets.set(service, account, value.value_or(""));
        return std::nullopt;
    } catch (const tarvik::SecretStoreError& error) {
        return "The " + std::string(field.shown) + " could not be kept on this computer, so it lasts until " +
               "ViruviRedaro quits: " + error.reason;
    }
}

void TarvikMacLibraryStore::storeSecret(std::size_t index, const std::optional<std::string>& value)
{
    // A secret the store refuses is kept nowhere else: it lasts for this run, in memory.
    m_secretState[index] = value;
    inOrder([this, file = m_file, index, value](tarvik::SecretStore& secrets) -> std::function<void()> {
        auto problem = keepSecret(secrets, file, index, value);
        if (!problem)
            return nullptr;
        // Runs only while the store lives.
        return [this, problem = std::move(*problem)] { report(problem); };
    });
}

void TarvikMacLibraryStore::inOrder(SecretWork work)
{
    m_writes.post([secrets = m_secrets, post = m_post, weakSelf = std::weak_ptr<TarvikMacLibraryStore*>(m_self),
                   work = std::move(work)] {
        auto then = work(*secrets);
        if (then)
            post([weakSelf, then = std::move(then)] {
                if (weakSelf.lock())
                    then();
            });
    });
}

std::shared_ptr<const TarvikMacLibrary> TarvikMacLibraryStore::forFile(const TarvikMacLibrary& library) const
{
    auto copy = std::make_shared<TarvikMacLibrary>(library);
    for (const auto& field : librarySecretFields)
        (copy->settings.*field.field).reset();
    return copy;
}

void TarvikMacLibraryStore::save(const TarvikMacLibrary& library)
{
    for (std::size_t index = 0; index < librarySecretFields.size(); ++index) {
        const auto& value = library.settings.*librarySecretFields[index].field;
        if (value != m_secretState[index])
            storeSecret(index, value);
    }
    const bool failed = m_saver.failure(m_file).has_value();
    if (m_latest && !failed) {
        // The settings first: they are small, and most changes that are not to a chat are to them.
        auto settings = library.settings;
        for (const auto& field : librarySecretFields)
            (settings.*field.field).reset();
        if (settings == m_latest->settings && m_latest->folders == library.folders)
            return;
    }
    m_latest = forFile(library);
    schedule(m_latest, false);
}

TarvikMacLibraryStore::SharedSecrets TarvikMacLibraryStore::readSharedSecrets(tarvik::SecretStore& secrets)
{
    SharedSecrets read;
    for (std::size_t index = 0; index < librarySecretFields.size(); ++index) {
        const auto& field = librarySecretFields[index];
        if (!field.shared)
            continue;
        try {
            read[index] = secrets.get(field.shared->first, field.shared->second);
        } catch (const tarvik::SecretStoreError&) {
            // Left as this run knows it.
        }
    }
    return read;
}

TarvikMacSettings TarvikMacLibraryStore::withSharedSecrets(TarvikMacSettings settings, const SharedSecrets& read)
{
    for (std::size_t index = 0; index < librarySecretFields.size(); ++index) {
        if (!read[index])
            continue;
        // Taken as stored, so that the next save does not write it back.
        settings.*librarySecretFields[index].field = *read[index];
        m_secretState[index] = *read[index];
    }
    return settings;
}

std::vector<std::string> TarvikMacLibraryStore::adopt(const std::filesystem::path& from,
                                                      const std::filesystem::path& to, tarvik::SecretStore& secrets)
{
    std::vector<std::string> problems;
    std::error_code failure;
    if (!std::filesystem::copy_file(from, to, failure))
        return problems;
    std::filesystem::permissions(to, std::filesystem::perms(0600), failure);
    for (const auto& field : librarySecretFields) {
        if (field.shared)
            continue;
        try {
            const auto [service, fromAccount] = librarySecretItem(from, field);
            if (const auto value = secrets.get(service, fromAccount))
                secrets.set(service, librarySecretItem(to, field).second, *value);
        } catch (const tarvik::SecretStoreError& error) {
            problems.push_back("The " + std::string(field.shown) +
                               " could not be carried over in this computer's keyring: " + error.reason);
        }
    }
    return problems;
}

void TarvikMacLibraryStore::schedule(std::shared_ptr<const TarvikMacLibrary> library, bool promptly)
{
    m_saver.save(
        m_file, [this, file = m_file, library = std::move(library)] { write(file, *library); },
        promptly ? std::chrono::milliseconds(0) : m_delay,
        [this](const std::optional<std::string>& failure) {
            report(failure ? std::optional<std::string>("Your changes could not be saved: " + *failure) : std::nullopt);
        });
}

void TarvikMacLibraryStore::flush()
{
    m_saver.flush();
    // As long as the keyring takes: only tests and the last moments of a run ask for this.
    m_writes.await(std::chrono::hours(1));
}

void TarvikMacLibraryStore::writeFiles()
{
    m_saver.flush();
}

void TarvikMacLibraryStore::report(std::optional<std::string> problem)
{
    m_post([report = onProblem, problem = std::move(problem)] {
        if (report)
            report(problem);
    });
}

void TarvikMacLibraryStore::write(const std::filesystem::path& file, const TarvikMacLibrary& library)
{
    const std::string text = encode(library);
    const std::uint64_t hash = tarvik::fnv1a64(text);
    if (!m_onDisk || m_onDisk->first != file) {
        m_onDisk.reset();
        try {
            if (const auto held = tarvik::readFileIfPresent(file))
                m_onDisk.emplace(file, tarvik::fnv1a64(*held));
        } catch (const tarvik::FileError&) {
            // Unknown: written anew.
        }
    }
    if (m_onDisk && m_onDisk->second == hash && !m_saver.failure(file))
        return;

    bool keepAsideFirst = false;
    std::array<std::optional<std::string>, 2> scrub;
    {
        const std::lock_guard lock(m_mutex);
        keepAsideFirst = m_keepAside.contains(file);
        scrub = m_secretsToScrub;
    }
    if (keepAsideFirst) {
        // A copy that cannot be made leaves the file as it is: nothing is saved over it.
        tarvik::keepAside(file, [&](std::string& copy) { libraryScrub(copy, scrub); });
        const std::lock_guard lock(m_mutex);
        m_keepAside.erase(file);
    }
    m_onDisk.reset();
    libraryWrite(text, file);
    m_onDisk.emplace(file, hash);
}
