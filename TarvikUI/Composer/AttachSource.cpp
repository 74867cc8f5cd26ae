/*
 * Turns an attachment source into what its tile shows, a caption looked up under a key built from
 * the case name and a fixed symbol name.
 */
#include "TarvikUI/Composer/AttachSource.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

namespace tarvik {

std::string localizedLabel(TarvikAttachSource source)
{
    // photos, for instance, reads the string "context.attach.photos".
    return TarvikL10n::s("context.attach." + std::string(rawName(source)));
}

std::string_view symbol(TarvikAttachSource source)
{
    switch (source) {
    case TarvikAttachSource::camera: return "camera.fill";
    case TarvikAttachSource::photos: return "photo.fill";
    case TarvikAttachSource::screens: return "rectangle.on.rectangle.fill";
    case TarvikAttachSource::files: return "folder.fill";
    }
    return {};
}

} // namespace tarvik
