#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TarvikLinkTurn;

// The model calls of the Mac application: their wire shapes, the streamed reply call and the briefs.
namespace TarvikMacChatRun {

#define TARVIK_ENUMERATE_SHAPE_KIND(X) X(anthropicMessages) X(chatCompletions) X(openAIResponses) X(geminiContents)

// Everything about a request and its answer that depends on the provider's wire format, chosen
// from the provider model id. Pure: no state beyond the kind and no input or output.
class Shape {
public:
    enum class Kind { TARVIK_ENUMERATE_SHAPE_KIND(TARVIK_ENUM_CASE) };

    // What one streamed event adds.
    struct Delta {
        std::optional<std::string> text;
        std::optional<std::int64_t> input;
        std::optional<std::int64_t> output;
        friend bool operator==(const Delta&, const Delta&) = default;
    };

    explicit Shape(std::string_view model);

    Kind kind() const { return m_kind; }

    tarvik::json::Value body(std::string_view model, std::string_view system,
                             const std::vector<TarvikLinkTurn>& turns) const;
    // The text of a whole (not streamed) answer, possibly empty.
    std::string text(const tarvik::json::Value& answer) const;
    // The (input, output) token counts of a whole answer, both or none.
    std::optional<std::pair<std::int64_t, std::int64_t>> usage(const tarvik::json::Value& answer) const;
    Delta delta(const tarvik::json::Value& event) const;

private:
    Kind m_kind;
};

} // namespace TarvikMacChatRun

TARVIK_ENUM_NAMES(TarvikMacChatRun::Shape::Kind, TARVIK_ENUMERATE_SHAPE_KIND)
