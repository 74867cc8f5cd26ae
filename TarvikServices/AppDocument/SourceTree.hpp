#pragma once

#include "TarvikServices/AppDocument/SourceFile.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct TarvikAppDocument;

// The order the file browser shows names in: letters without regard to case, runs of digits by
// their value ("file2" before "file10"), in the current locale.
class TarvikFileNameOrder {
public:
    TarvikFileNameOrder();
    ~TarvikFileNameOrder();
    TarvikFileNameOrder(const TarvikFileNameOrder&) = delete;
    TarvikFileNameOrder& operator=(const TarvikFileNameOrder&) = delete;

    bool operator()(std::string_view left, std::string_view right) const;

private:
    struct Collator;
    std::unique_ptr<Collator> m_collator;
};

// A node of the folder tree of a project's source files.
struct TarvikSourceTreeNode {
    std::string id;
    std::string name;
    std::string path;
    std::optional<TarvikSourceFile> file;
    std::vector<TarvikSourceTreeNode> children;

    bool isFolder() const { return !file.has_value(); }

    // The top level of the tree: folders first, by plain text order, chains of lone folders
    // joined into one node; then files in the file browser's order.
    static std::vector<TarvikSourceTreeNode> build(const std::vector<TarvikSourceFile>& files);

    friend bool operator==(const TarvikSourceTreeNode&, const TarvikSourceTreeNode&) = default;
};

template <>
struct std::hash<TarvikSourceTreeNode> {
    std::size_t operator()(const TarvikSourceTreeNode& node) const;
};

// An export refused before anything was written, with one sentence for the person.
class TarvikSourceExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a document's project, with the document itself as "tarvik.app.json", into a new private
// folder of its own under the temporary folder.
namespace TarvikSourceExport {

// What a document's project may hold: an export that would pass these is refused whole.
inline constexpr std::size_t maximumFiles = 2000;
inline constexpr std::size_t maximumBytes = 32 * 1024 * 1024;
inline constexpr std::size_t maximumPathBytes = 1024;
inline constexpr std::size_t maximumDepth = 32;

// The app folder the project was written to. Throws TarvikSourceExportError when a path or the
// project's size is refused, and std::filesystem::filesystem_error or tarvik::FileError when the
// disk fails.
std::filesystem::path write(const TarvikAppDocument& document);

// The same under `temporary`, taking export folder names from `nextName` until one can be made
// that nothing holds yet.
std::filesystem::path write(const TarvikAppDocument& document, const std::filesystem::path& temporary,
                            const std::function<std::string()>& nextName);

// The app folder's name for a document's name: safe as one name, else "App".
std::string appFolderName(std::string_view documentName);

// The sentence that refuses a project, or nothing when every file may be written.
std::optional<std::string> refusal(const std::vector<TarvikSourceFile>& files);

} // namespace TarvikSourceExport
