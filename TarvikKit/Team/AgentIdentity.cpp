/*
 * Creates agent identities and converts them to and from JSON. Only the full constructor works out
 * a handle; decoding starts from an empty identity and assigns the fields, so a stored handle
 * comes back exactly as written.
 */
#include "TarvikKit/Team/AgentIdentity.hpp"

#include "TarvikKit/Team/Handle.hpp"
#include "TarvikPlatform/Json.hpp"

// Members are initialised in declaration order, so the name is in place before the handle needs
// it; this->name is read because the parameter has been moved from by then. The handle is only a
// view and must not point into a string moved into `id` or `name`.
TarvikAgentIdentity::TarvikAgentIdentity(std::string id, std::string name, std::string_view handle,
                                         TarvikAgentRole role, std::string roleTitle, std::string summary,
                                         bool isBuiltIn, tarvik::Date createdAt)
    : id(std::move(id)),
      name(std::move(name)),
      handle(handle.empty() ? TarvikHandle::suggestion(this->name) : TarvikHandle::normalise(handle)),
      role(role),
      roleTitle(std::move(roleTitle)),
      summary(std::move(summary)),
      isBuiltIn(isBuiltIn),
      createdAt(createdAt)
{}

namespace tarvik::json {

Value Coding<TarvikAgentIdentity>::encode(const TarvikAgentIdentity& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("name", value.name)
        .set("handle", value.handle)
        .set("role", value.role)
        .set("roleTitle", value.roleTitle)
        .set("summary", value.summary)
        .set("isBuiltIn", value.isBuiltIn)
        .set("createdAt", value.createdAt)
        .take();
}

TarvikAgentIdentity Coding<TarvikAgentIdentity>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Default construction avoids normalising the stored handle again or replacing an empty one
    // with a suggestion.
    TarvikAgentIdentity identity;
    identity.id = o.required<std::string>("id");
    identity.name = o.required<std::string>("name");
    identity.handle = o.required<std::string>("handle");
    identity.role = o.required<TarvikAgentRole>("role");
    identity.roleTitle = o.required<std::string>("roleTitle");
    identity.summary = o.required<std::string>("summary");
    identity.isBuiltIn = o.required<bool>("isBuiltIn");
    identity.createdAt = o.required<tarvik::Date>("createdAt");
    return identity;
}

} // namespace tarvik::json
