#include "TarvikServices/Sync/Sync.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"

#include <QString>
#include <string>
