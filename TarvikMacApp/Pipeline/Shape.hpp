#pragma once

#include "TarvikKit/Model/WireShape.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The model calls of the Mac application: their wire shapes, the streamed reply call and the briefs.
namespace TarvikMacChatRun {

// Everything about a build-function answer that depends on the provider's wire format, chosen
// from the provider model id by the wire code's rule. Pure: no state beyond the kind and no input
// or output.
class Shape {
public:
    using Kind = TarvikWireShape;

    explicit Shape(std::string_view model);

    Kind kind() const { return m_kind; }

    // The text of a whole (not streamed) answer, possibly empty.
    std::string text(const tarvik::json::Value& answer) const;
    // The (input, output) token counts of a whole answer, both or none.
    std::optional<std::pair<std::int64_t, std::int64_t>> usage(const tarvik::json::Value& answer) const;

private:
    Kind m_kind;
};

} // namespace TarvikMacChatRun
