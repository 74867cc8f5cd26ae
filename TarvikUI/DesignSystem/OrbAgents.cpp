/*
 * Supplies an agent's look, from the bundled list when the id is there and computed otherwise. all
 * loads that list once through read, look searches it, and derived falls back to derivedLook,
 * which turns a hash of the id into colours and asks attribute for the mark. The same id and
 * domain thus give the same computed look again.
 */
#include "TarvikUI/DesignSystem/OrbAgents.hpp"

#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/UIBundle.hpp"
#include "TarvikUI/DesignSystem/HexColor.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

using Attribute = TarvikOrbAgentLook::Attribute;

std::vector<TarvikOrbAgentLook> TarvikOrbAgents::read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Exceptions are switched off here, so malformed text comes back as a discarded value for the
    // next test to catch.
    const auto json = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("agents") || !json["agents"].is_array())
        return {};
    const auto& agents = json["agents"];
    // Every value of every agent object must be text, or the whole list is unusable.
    for (const auto& agent : agents) {
        if (!agent.is_object())
            return {};
        for (const auto& [key, value] : agent.items())
            if (!value.is_string())
                return {};
    }
    std::vector<TarvikOrbAgentLook> looks;
    for (const auto& agent : agents) {
        auto text = [&](const char* key) -> std::optional<std::string> {
            if (!agent.contains(key))
                return std::nullopt;
            // The conversion cannot meet a non-string value, because the loop above has already
            // rejected such a list.
            return agent[key].get<std::string>();
        };
        const auto id = text("id");
        const auto body = text("body"), face = text("face"), role = text("role");
        const auto attribute = text("attribute");
        // A missing key drops only this agent, as does an unreadable colour or unknown attribute
        // below; the others are kept.
        if (!id || !body || !face || !role || !attribute)
            continue;
        const auto bodyColor = tarvik::colorFromHex(*body);
        const auto faceColor = tarvik::colorFromHex(*face);
        const auto roleColor = tarvik::colorFromHex(*role);
        const auto mark = tarvik::enumFromRawName<Attribute>(*attribute);
        if (!bodyColor || !faceColor || !roleColor || !mark)
            continue;
        looks.push_back({*id, *bodyColor, *faceColor, *roleColor, *mark});
    }
    return looks;
}

const std::vector<TarvikOrbAgentLook>& TarvikOrbAgents::all()
{
    // Initialised on the first call, safely even with several threads. A missing resource leaves
    // an empty list that is kept and not retried.
    static const std::vector<TarvikOrbAgentLook> looks = [] {
        const auto file = TarvikUIBundle::tarvikUI().resource("OrbAgents", "json");
        return file ? read(*file) : std::vector<TarvikOrbAgentLook>{};
    }();
    return looks;
}

// Only the requested id is lowercased, so stored ids must be in lower case to be found. With
// duplicates the first one wins.
std::optional<TarvikOrbAgentLook> TarvikOrbAgents::look(std::string_view id)
{
    const std::string wanted = tarvik::text::lowercased(id);
    for (const auto& look : all())
        if (look.id == wanted)
            return look;
    return std::nullopt;
}

TarvikOrbAgentLook TarvikOrbAgents::derived(std::string_view id, std::string_view domain)
{
    if (auto stored = look(id))
        return *stored;
    return derivedLook(id, domain);
}

TarvikOrbAgentLook TarvikOrbAgents::derivedLook(std::string_view id, std::string_view domain)
{
    const uint64_t h = tarvik::djb2_64(id);
    double whole;
    // The remainder sets the hue and the quotient the shade, so the two vary separately. For h =
    // 1996 the remainder is 2, giving hue 0.236, and the quotient is 2, giving f = 0.02 and a body
    // of saturation 0.52 and brightness 0.84.
    const double hue = std::modf(static_cast<double>(h % 997) * 0.6180339887, &whole);
    const double f = static_cast<double>((h / 997) % 5) / 100;
    return {std::string(id), tarvik::colorFromHSB(hue, 0.5 + f, 0.86 - f), tarvik::colorFromHSB(hue, 0.74, 0.32),
            tarvik::colorFromHSB(hue, 0.66, 0.5), attribute(domain, id, h)};
}

Attribute TarvikOrbAgents::attribute(std::string_view domain, std::string_view id, uint64_t seed)
{
    struct Row {
        std::array<std::string_view, 3> words;
        Attribute attribute;
    };
    static constexpr std::array<Row, 6> rows{{
        {{"research", "analy", "data"}, Attribute::lens},
        {{"security", "review", "legal"}, Attribute::shield},
        {{"qa", "test", "monitor"}, Attribute::eye},
        {{"creative", "design", "art"}, Attribute::moon},
        {{"market", "growth", "content"}, Attribute::flag},
        {{"business", "product", "strateg"}, Attribute::schema},
    }};
    // Words match anywhere in the joined text and the first matching row wins: "marketing
    // research" gives lens, not flag, and "smart" gives moon because it contains "art".
    const std::string text = tarvik::text::lowercased(std::string(domain) + " " + std::string(id));
    for (const auto& row : rows)
        for (auto word : row.words)
            if (text.find(word) != std::string::npos)
                return row.attribute;
    // Spark has no row and is reached only through this fallback. The 7 must follow the number of
    // attributes, or added ones would not be picked.
    return tarvik::EnumNames<Attribute>::table[seed % 7].first;
}
