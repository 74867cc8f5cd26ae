#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reads the "body" string of a tool reply while it streams in, as TarvikPartialEnvelope's
// `openString("body", …)` reads each text so far, but from where the previous text ended: each
// piece is looked at once, so a long reply costs time in proportion to its length.
class TarvikToolBodyReader {
public:
    // The body as far as `reply` holds it, or nothing when `reply` holds none yet (or one that
    // cannot be read). `reply` extends the text of the previous call. The answer stays valid until
    // the next call.
    const std::string* read(std::string_view reply);

private:
    enum class Stage { key, value, string, closed, unreadable };

    // Decodes the string's characters up to `end`; false while an escape there is not yet whole.
    bool decode(std::string_view reply, std::size_t end);

    Stage m_stage = Stage::key;
    // How far the reply has been looked at: searched for the key, read past it, or decoded.
    std::size_t m_at = 0;
    // Where the string's characters begin, after its opening quote.
    std::size_t m_start = 0;
    std::string m_body;
};
