#pragma once

#include <string_view>

// What one Anthropic "content_block_delta" payload adds to a reply or to its thought, read without
// building a JSON tree: a reply streams thousands of such payloads, each a few dozen bytes of text.
// A reader that builds the tree reads a payload marked `unread`, and decides every other payload
// as this one does.
struct TarvikAnthropicDelta {
    enum class Kind {
        // Another event, or one left to a reading of the whole JSON: token counts beside the
        // text, escaped code points, text that is not valid JSON.
        unread,
        // A delta event that adds no text.
        nothing,
        reply,
        thought,
    };
    Kind kind = Kind::unread;
    // The text added, valid on the calling thread until its next read.
    std::string_view text;

    static TarvikAnthropicDelta read(std::string_view payload);
};
