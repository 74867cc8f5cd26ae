/*
 * Resolves the key first, so the text view receives finished text.
 */
#include "TarvikUI/DesignSystem/L10nText.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

namespace tarvik {

views::Text l10nText(std::string_view key)
{
    return views::Text(TarvikL10n::s(key));
}

} // namespace tarvik
