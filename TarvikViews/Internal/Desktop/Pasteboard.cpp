/*
 * Passes clipboard text through the text selection helpers, converting between UTF-8 standard
 * strings and Qt strings.
 */
#include "TarvikViews/Pasteboard.hpp"

#include "TarvikViews/Internal/Text/TextSelection.hpp"

namespace tarvik::views {

void Pasteboard::setString(const std::string& text)
{
    detail::copyToClipboard(QString::fromStdString(text));
}

std::string Pasteboard::string()
{
    return detail::clipboardText().toStdString();
}

} // namespace tarvik::views
