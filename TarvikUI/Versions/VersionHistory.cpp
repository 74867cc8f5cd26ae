/*
 * Keeps a bounded list of app documents as numbered versions, one of them current, and lists them
 * with fresh time texts. Storing a document links it to the version that was current and takes
 * over the mark. Going back moves the mark without adding an entry, so the next stored document
 * branches from there. Entries are stored with an empty time; the copies handed out get theirs
 * filled in.
 */
#include "TarvikUI/Versions/VersionHistory.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

#include <algorithm>

TarvikVersionHistory::TarvikVersionHistory(Clock now) : m_now(std::move(now))
{}

TarvikVersion TarvikVersionHistory::keep(TarvikAppDocument document, const std::optional<std::string>& brief)
{
    // The label may read document.name, so it must be made before the document is moved into the
    // version.
    const std::string message = TarvikVersionSummary::line(brief ? *brief : document.name);
    TarvikVersion made{
        tarvik::Uuid::random(), "1.0 (" + std::to_string(++m_made) + ")", message, "", std::nullopt, true,
        std::move(document)};
    m_kept.mutate([&](std::vector<Kept>& kept) {
        for (Kept& earlier : kept) {
            // The parent has to be picked up before the next line clears the mark that identifies
            // it.
            if (earlier.version.isCurrent && !made.parentID)
                made.parentID = earlier.version.id;
            earlier.version.isCurrent = false;
        }
        kept.push_back({made, m_now()});
        // The new entry is at the back and survives, but a remaining entry may still name a
        // dropped one as its parent. Numbers come from m_made, not from the list's size, so
        // dropping entries doesn't repeat them.
        if (kept.size() > maximumVersions)
            kept.erase(kept.begin(), kept.end() - maximumVersions);
    });
    made.time = timeText(std::chrono::seconds(0));
    return made;
}

std::optional<TarvikAppDocument> TarvikVersionHistory::makeCurrent(const tarvik::Uuid& id)
{
    const auto& kept = m_kept.peek();
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const Kept& each) { return each.version.id == id; });
    if (found == kept.end())
        return std::nullopt;
    std::optional<TarvikAppDocument> document = found->version.document;
    m_kept.mutate([&](std::vector<Kept>& all) {
        for (Kept& each : all)
            each.version.isCurrent = each.version.id == id;
    });
    return document;
}

std::vector<TarvikVersion> TarvikVersionHistory::versions() const
{
    const auto now = m_now();
    std::vector<TarvikVersion> listed;
    listed.reserve(m_kept.get().size());
    for (const Kept& kept : m_kept.get()) {
        listed.push_back(kept.version);
        listed.back().time = timeText(std::chrono::duration_cast<std::chrono::seconds>(now - kept.madeAt));
    }
    return listed;
}

std::string TarvikVersionHistory::timeText(std::chrono::seconds elapsed)
{
    using namespace std::chrono;
    // A clock that was set back gives a negative span, which counts as zero. The divisions below
    // round down: 119 seconds is 1 minute.
    const long long seconds = std::max<long long>(elapsed.count(), 0);
    if (seconds < 60)
        return TarvikL10n::s("versions.time.now");
    if (seconds < 3600)
        return TarvikL10n::s("versions.time.minutes", {seconds / 60});
    if (seconds < 86400)
        return TarvikL10n::s("versions.time.hours", {seconds / 3600});
    if (seconds < 2 * 86400)
        return TarvikL10n::s("versions.time.yesterday");
    return TarvikL10n::s("versions.time.days", {seconds / 86400});
}
