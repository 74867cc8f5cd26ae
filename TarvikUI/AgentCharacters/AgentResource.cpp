/*
 * Loads a JSON document from the bundle under a size cap, checks its version and its agent list,
 * then passes the agents to the callback in list order. Decode errors thrown by the callback end
 * here too, so one bad agent turns the whole read into false.
 */
#include "TarvikUI/AgentCharacters/AgentResource.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikServices/Bundle/UIBundle.hpp"

#include <cstdint>
#include <vector>

bool readAgentsResource(const TarvikUIBundle& bundle, const std::string& name,
                        const std::function<void(const tarvik::json::Value&, const tarvik::json::Path&)>& read)
{
    // Far more than the shipped documents hold; a damaged install never fills the memory.
    constexpr std::size_t largestDocument = 4 * 1024 * 1024;
    const auto file = bundle.resource(name, "json");
    if (!file)
        return false;
    try {
        const auto bytes = tarvik::readFileIfPresent(*file, largestDocument);
        if (!bytes)
            return false;
        const tarvik::json::Value document = tarvik::json::parse(*bytes);
        const tarvik::json::Path root;
        const tarvik::json::ObjectReader object(document, root);
        // The value is dropped; the read is here so that a document without an integer version is
        // refused.
        object.required<std::int64_t>("version");
        const tarvik::json::Path agentsPath = root.child("agents");
        const auto agents = object.required<std::vector<tarvik::json::Value>>("agents");
        for (std::size_t index = 0; index < agents.size(); ++index) {
            const tarvik::json::Path path = agentsPath.child(index);
            // Earlier agents have already been handed over when a later one throws, so a caller
            // must discard what it gathered on false.
            read(agents[index], path);
        }
        return true;
    } catch (const tarvik::json::DecodeError&) {
        return false;
    } catch (const tarvik::FileError&) {
        return false;
    }
}
