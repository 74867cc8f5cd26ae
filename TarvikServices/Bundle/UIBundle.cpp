/*
 * Finds the interface resource folder and reads texts, colours, images and other files from it.
 * The process-wide instance tries folders relative to the executable and then a fallback path, and
 * whether the chosen folder exists can be asked afterwards. String tables and colours are read
 * from JSON on first request and kept behind one mutex, so later changes on disk are not seen by
 * that instance. Images and plain resources are looked up on disk at each call.
 */
#include "TarvikServices/Bundle/UIBundle.hpp"

#include "TarvikPlatform/ExecutablePath.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

// Held through a pointer, so that const lookups can fill it and the bundle stays movable although
// a mutex is not. In colors, an empty optional means "not read yet" and an empty map means "read,
// nothing usable".
struct TarvikUIBundle::Cache {
    std::mutex mutex;
    std::map<std::string, std::map<std::string, std::string>> tables;
    std::optional<std::map<std::string, NamedColor, std::less<>>> colors;
};

namespace {

std::optional<nlohmann::json> readJSON(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The last argument turns parse exceptions off; malformed text, an empty file included, comes
    // back as a discarded value instead.
    auto parsed = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

bool isDirectory(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

TarvikUIBundle::TarvikUIBundle(fs::path directory)
    : m_directory(std::move(directory)), m_cache(std::make_unique<Cache>())
{}
// Defaulted here, where Cache is a complete type, as unique_ptr needs to destroy it. A moved-from
// bundle has no cache left and must not be asked for texts or colours.
TarvikUIBundle::TarvikUIBundle(TarvikUIBundle&&) noexcept = default;
TarvikUIBundle::~TarvikUIBundle() = default;

const TarvikUIBundle& TarvikUIBundle::tarvikUI()
{
    // A function-local static is initialised exactly once, also under concurrent first use.
    static const TarvikUIBundle bundle = locate(defaultCandidates());
    return bundle;
}

TarvikUIBundle::Candidates TarvikUIBundle::defaultCandidates()
{
    Candidates candidates;
    if (const auto exe = tarvik::executableDirectory()) {
        // An executable in /usr/bin gives /usr/share/tarvik.
        const fs::path resources = exe->parent_path() / "share" / "tarvik";
        candidates.mainResources = resources;
        candidates.moduleResources = resources;
        candidates.mainBundle = *exe;
    }
    candidates.fallback = TARVIK_UI_BUILD_RESOURCES;
    return candidates;
}

TarvikUIBundle TarvikUIBundle::locate(const Candidates& candidates)
{
    for (const auto* folder : {&candidates.mainResources, &candidates.moduleResources, &candidates.mainBundle}) {
        if (!*folder)
            continue;
        const fs::path bundle = **folder / bundleName;
        if (isDirectory(bundle))
            return TarvikUIBundle(bundle);
    }
    // The fallback is the bundle itself, so no bundle name is added. It is not checked here;
    // isPresent tells whether it exists.
    return TarvikUIBundle(candidates.fallback);
}

bool TarvikUIBundle::isPresent() const
{
    return isDirectory(m_directory);
}

std::optional<std::string> TarvikUIBundle::installationProblem() const
{
    if (isPresent())
        return std::nullopt;
    return "ViruviRedaro cannot find its interface resources (" + std::string(bundleName) +
           "), so the installation is damaged. Reinstall the application.";
}

// The caller must hold the cache mutex. The entry is made before the file is read, so a missing or
// malformed table stays as an empty one and is not read again. The reference outlasts later
// insertions, since map nodes do not move.
const std::map<std::string, std::string>& TarvikUIBundle::table(const std::string& language) const
{
    auto [entry, inserted] = m_cache->tables.try_emplace(language);
    if (inserted) {
        const auto json = readJSON(m_directory / (language + ".lproj") / "Localizable.json");
        if (json && json->is_object())
            for (const auto& [key, value] : json->items())
                if (value.is_string())
                    entry->second.emplace(key, value.get<std::string>());
    }
    return entry->second;
}

std::optional<std::string> TarvikUIBundle::localizedString(std::string_view key, std::string_view language) const
{
    std::lock_guard lock(m_cache->mutex);
    // A key that only the English table has is found on the second round; for "en" itself that
    // round just repeats the cached lookup.
    for (const std::string& lang : {std::string(language), std::string("en")}) {
        const auto& strings = table(lang);
        if (auto found = strings.find(std::string(key)); found != strings.end())
            return found->second;
    }
    return std::nullopt;
}

std::optional<fs::path> TarvikUIBundle::resource(std::string_view name, std::string_view extension) const
{
    fs::path file = m_directory / (std::string(name) + "." + std::string(extension));
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

std::optional<TarvikUIBundle::NamedColor> TarvikUIBundle::namedColor(std::string_view name) const
{
    std::lock_guard lock(m_cache->mutex);
    if (!m_cache->colors) {
        // Set before reading, so that a failed read is not repeated at every call.
        m_cache->colors.emplace();
        const auto json = readJSON(m_directory / assetCatalogName);
        if (json && json->is_object()) {
            for (const auto& [asset, value] : json->items()) {
                if (!value.is_object())
                    continue;
                // The presence test must come first: operator[] on a const JSON object requires
                // the key to exist. An entry without a light value, such as an image, is no colour
                // and is skipped.
                if (!value.contains("light") || !value["light"].is_string())
                    continue;
                NamedColor color{value["light"].get<std::string>(), std::nullopt};
                if (value.contains("dark") && value["dark"].is_string())
                    color.dark = value["dark"].get<std::string>();
                m_cache->colors->emplace(asset, std::move(color));
            }
        }
    }
    if (auto found = m_cache->colors->find(name); found != m_cache->colors->end())
        return found->second;
    return std::nullopt;
}

// Reads the catalog anew at each call and touches no shared state, so it takes no lock.
std::optional<TarvikUIBundle::NamedImage> TarvikUIBundle::namedImage(std::string_view name) const
{
    const auto json = readJSON(m_directory / assetCatalogName);
    if (!json || !json->is_object())
        return std::nullopt;
    const auto entry = json->find(std::string(name));
    if (entry == json->end() || !entry->is_object() || !entry->contains("image") || !(*entry)["image"].is_string())
        return std::nullopt;
    const fs::path file = (*entry)["image"].get<std::string>();
    // Only a file of the bundle itself, never a path that leads out of it.
    if (file.empty() || file != file.filename() || file == "." || file == "..")
        return std::nullopt;
    std::error_code error;
    if (!fs::is_regular_file(m_directory / file, error))
        return std::nullopt;
    // A missing or non-boolean "template" counts as false.
    const auto isTemplate = entry->find("template");
    return NamedImage{m_directory / file,
                      isTemplate != entry->end() && isTemplate->is_boolean() && isTemplate->get<bool>()};
}
