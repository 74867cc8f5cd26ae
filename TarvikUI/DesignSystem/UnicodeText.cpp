/*
 * Splits and lower-cases UTF-8 text through ICU, using the root locale for both so that results do
 * not depend on the user's language.
 */
#include "TarvikUI/DesignSystem/UnicodeText.hpp"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>

namespace tarvik {

std::vector<std::string_view> graphemeClusters(std::string_view text) {
    std::vector<std::string_view> clusters;
    if (text.empty()) return clusters;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator each byte becomes its own cluster, even in valid text, so callers
    // still get every byte back in order.
    if (U_FAILURE(status) || !breaks) {
        utext_close(utext);
        for (std::size_t i = 0; i < text.size(); ++i) clusters.push_back(text.substr(i, 1));
        return clusters;
    }
    breaks->setText(utext, status);
    // UTF-8 UText indices are byte offsets into the original text.
    int32_t start = breaks->first();
    // Two neighbouring boundaries enclose one cluster: an e followed by a combining acute accent
    // is 3 bytes, giving boundaries 0 and 3 and a single view.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        clusters.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    utext_close(utext);
    return clusters;
}

std::string lowercased(std::string_view text) {
    // The result can differ in byte length from the input, so offsets into one must not be used in
    // the other.
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

} // namespace tarvik
