/*
 * Maps a store's base name and an account to a file path, and reads and queues writes against
 * whichever path is current. A read first drains the queued writes, then resets the keep-aside
 * mark and sets it again if the content cannot be used; the writer consults that mark before the
 * next write. Switching accounts changes only the path, so the caller has to read again
 * afterwards.
 */
#include "TarvikMacApp/Library/AccountStoreFile.hpp"

#include "TarvikPlatform/AccountFile.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"

namespace fs = std::filesystem;

TarvikMacAccountStoreFile::TarvikMacAccountStoreFile(std::string_view base, fs::path url)
    : m_base(base), m_url(std::move(url))
{}

fs::path TarvikMacAccountStoreFile::folder()
{
    auto appFolder = tarvik::folders::appFolder();
    std::error_code ignored;
    tarvik::folders::createPrivately(appFolder, ignored);
    return appFolder;
}

fs::path TarvikMacAccountStoreFile::url(std::string_view base, std::optional<std::string_view> account)
{
    if (account && account->empty())
        account.reset();
    return folder() / tarvik::accountFileName(base, account);
}

bool TarvikMacAccountStoreFile::use(std::string_view account)
{
    const auto appFolder = folder();
    if (m_url.peek().parent_path() != appFolder)
        return false;
    auto accountFile = url(m_base, account);
    if (accountFile == m_url.peek())
        return false;
    std::error_code ignored;
    const auto sharedFile = appFolder / (m_base + ".json");
    // Both checks matter: an account that already has a file keeps it, and with base "chats" the
    // first account renames "chats.json" to its own name, so a second account finds nothing to
    // take over. A failed rename is ignored, and the path still switches.
    if (!account.empty() && !fs::exists(accountFile, ignored) && fs::exists(sharedFile, ignored))
        fs::rename(sharedFile, accountFile, ignored);
    m_url = accountFile;
    return true;
}

std::optional<tarvik::json::Value> TarvikMacAccountStoreFile::read(bool (*accept)(const tarvik::json::Value&))
{
    // What is queued for the file is what it holds.
    TarvikMacStoreWriter::flush();
    // Clears a mark left by an earlier read, so a file that now reads well or is missing is not
    // kept aside.
    m_writer.keepAside(m_url.peek(), false);
    try {
        auto contents = tarvik::readFileIfPresent(m_url.peek());
        if (!contents)
            return std::nullopt;
        auto document = tarvik::json::parse(*contents);
        if (accept(document))
            return document;
    } catch (const std::exception&) {
        // Unreadable or not JSON at all: read as nothing, and kept before a save.
    }
    // Reached both after an exception and when `accept` refuses the document.
    keepAsideBeforeWriting();
    return std::nullopt;
}

void TarvikMacAccountStoreFile::readEntries(
    const std::function<bool(const tarvik::json::Value&, const tarvik::json::Path&)>& take)
{
    const auto document = read([](const tarvik::json::Value& read) { return read.is_array(); });
    if (!document)
        return;
    for (std::size_t index = 0; index < document->size(); ++index) {
        try {
            // One refused element does not stop the loop: if the element at index 2 fails, index 3
            // is still offered.
            if (!take((*document)[index], tarvik::json::Path{}.child(index)))
                keepAsideBeforeWriting();
        } catch (const tarvik::json::DecodeError&) {
            keepAsideBeforeWriting();
        }
    }
}

void TarvikMacAccountStoreFile::write(std::string contents, TarvikMacStoreWriter::Reported reported)
{
    m_writer.write(m_url.peek(), std::move(contents), std::move(reported));
}

void TarvikMacAccountStoreFile::write(std::string contents, const std::string& what)
{
    // The path is captured when the write is queued, so the message names the file written even if
    // `use` has switched since.
    write(std::move(contents), [this, what, file = m_url.peek()](const std::optional<std::string>& failure) {
        m_saveProblem = failure ? std::optional<std::string>(what + " could not be saved to " + file.string() + ": " +
                                                             *failure)
                                : std::nullopt;
    });
}
