/*
 * Supplies the card texts of each source, and the access, hashing and JSON code for what reading a
 * source gives. A reading holds one of four outcomes in a variant, and only `Read` carries
 * projects, so `projects()` answers with an empty list for the other three. Hashing and JSON both
 * nest, a project handing its chats on to the code for one chat. Equality is defaulted on the
 * types and picks up a new field by itself, while the hash, the encoder and the decoder here must
 * be extended by hand.
 */
#include "TarvikKit/Connectors/LocalWork.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

namespace tarvik::integrationKind {

std::string_view title(TarvikIntegrationKind kind)
{
    switch (kind) {
    case TarvikIntegrationKind::claudeCode: return "Claude Code";
    case TarvikIntegrationKind::cursor: return "Cursor";
    case TarvikIntegrationKind::github: return "GitHub";
    }
    // Reached only with a value outside the enumerators, such as one cast from an integer; the
    // caller then gets an empty view.
    return {};
}

std::string_view blurb(TarvikIntegrationKind kind)
{
    switch (kind) {
    case TarvikIntegrationKind::claudeCode: return "The projects and sessions on this computer.";
    case TarvikIntegrationKind::cursor: return "The folders you have opened, and the chats stored with them.";
    case TarvikIntegrationKind::github: return "Your repositories, to open one without cloning it by hand.";
    }
    return {};
}

std::string_view symbol(TarvikIntegrationKind kind)
{
    switch (kind) {
    case TarvikIntegrationKind::claudeCode: return "terminal";
    case TarvikIntegrationKind::cursor: return "cursorarrow.rays";
    case TarvikIntegrationKind::github: return "chevron.left.forwardslash.chevron.right";
    }
    return {};
}

} // namespace tarvik::integrationKind

const std::vector<TarvikIntegrationProject>& TarvikIntegrationReading::projects() const&
{
    // One shared empty list that outlives the call, so that a reference can be returned when there
    // is no `Read` to point into.
    static const std::vector<TarvikIntegrationProject> none;
    const auto* read = std::get_if<Read>(&outcome);
    return read ? read->projects : none;
}

std::vector<TarvikIntegrationProject> TarvikIntegrationReading::projects() &&
{
    // The outcome stays `Read` afterwards, but its list has been moved from.
    auto* read = std::get_if<Read>(&outcome);
    return read ? std::move(read->projects) : std::vector<TarvikIntegrationProject>{};
}

std::size_t std::hash<TarvikIntegrationChat>::operator()(const TarvikIntegrationChat& chat) const noexcept
{
    return tarvik::HashFeed().add(chat.id).add(chat.title).add(chat.lastActive).add(chat.source).value();
}

std::size_t std::hash<TarvikIntegrationProject>::operator()(const TarvikIntegrationProject& project) const noexcept
{
    tarvik::HashFeed feed;
    // The count goes in before the chats, so that where the list ends is part of the hash as well.
    feed.add(project.id).add(project.name).add(project.path).add(project.chats.size());
    for (const auto& chat : project.chats)
        feed.add(chat);
    return feed.add(project.lastActive).add(project.unreadable).value();
}

namespace tarvik::json {

Value Coding<TarvikIntegrationChat>::encode(const TarvikIntegrationChat& chat)
{
    return ObjectWriter()
        .set("id", chat.id)
        .set("title", chat.title)
        .set("lastActive", chat.lastActive)
        .set("source", chat.source)
        .take();
}

TarvikIntegrationChat Coding<TarvikIntegrationChat>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // The values fill the struct by position, so this order must match the field order; `id` and
    // `title` are both strings, and swapping them would still compile.
    return {o.required<std::string>("id"), o.required<std::string>("title"), o.optional<Date>("lastActive"),
            o.optional<std::string>("source")};
}

Value Coding<TarvikIntegrationProject>::encode(const TarvikIntegrationProject& project)
{
    return ObjectWriter()
        .set("id", project.id)
        .set("name", project.name)
        .set("path", project.path)
        .set("chats", project.chats)
        .set("lastActive", project.lastActive)
        .set("unreadable", project.unreadable)
        .take();
}

TarvikIntegrationProject Coding<TarvikIntegrationProject>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<std::string>("id"),   o.required<std::string>("name"),
            o.optional<std::string>("path"), o.required<std::vector<TarvikIntegrationChat>>("chats"),
            o.optional<Date>("lastActive"),  o.optional<std::string>("unreadable")};
}

} // namespace tarvik::json
