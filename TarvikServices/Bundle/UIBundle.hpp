#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The interface module's resource bundle, "TarvikPackages_TarvikUI.bundle": its string tables
// ("<language>.lproj/Localizable.json"), its asset catalog ("Assets.json": named colours, each a
// light and a dark value, and named images, each a file of the bundle) and its JSON resources.
class TarvikUIBundle {
public:
    static constexpr std::string_view bundleName = "TarvikPackages_TarvikUI.bundle";
    static constexpr std::string_view assetCatalogName = "Assets.json";

    // Where the bundle may be, in the order they are tried; each candidate is a folder that may
    // hold the bundle. The fallback is the bundle itself, where the build system keeps it.
    struct Candidates {
        std::optional<std::filesystem::path> mainResources;   // <executable>/../share/tarvik
        std::optional<std::filesystem::path> moduleResources; // the same: the module is linked in
        std::optional<std::filesystem::path> mainBundle;      // the executable's own folder
        std::filesystem::path fallback;
    };

    // A named colour as the catalog writes it: hexadecimal texts, read into colours by the
    // interface that draws them.
    struct NamedColor {
        std::string light;
        std::optional<std::string> dark;
    };

    // An image of the catalog; a template image is drawn in one colour through its shape.
    struct NamedImage {
        std::filesystem::path file;
        bool isTemplate = false;
    };

    // The bundle of this process, found once on first use.
    static const TarvikUIBundle& tarvikUI();
    static Candidates defaultCandidates();
    static TarvikUIBundle locate(const Candidates& candidates);

    explicit TarvikUIBundle(std::filesystem::path directory);
    TarvikUIBundle(TarvikUIBundle&&) noexcept;
    ~TarvikUIBundle();

    const std::filesystem::path& directory() const { return m_directory; }
    bool isPresent() const;
    // A sentence for the person when the bundle is missing: the installation is damaged.
    std::optional<std::string> installationProblem() const;

    // The text of `key` in the string table of `language` ("de"), falling back to English.
    std::optional<std::string> localizedString(std::string_view key, std::string_view language) const;
    std::optional<std::filesystem::path> resource(std::string_view name, std::string_view extension) const;
    std::optional<NamedColor> namedColor(std::string_view name) const;
    // Nothing when the catalog has no such image or its file is missing.
    std::optional<NamedImage> namedImage(std::string_view name) const;

private:
    struct Cache;
    const std::map<std::string, std::string>& table(const std::string& language) const;

    std::filesystem::path m_directory;
    std::unique_ptr<Cache> m_cache;
};
