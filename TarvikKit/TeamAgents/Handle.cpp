#include "TarvikKit/TeamAgents/Handle.hpp"

std::string TarvikHandle::normalise(std::string_view text)
{
    return std::string(text);
}

std::string TarvikHandle::suggestion(std::string_view)
{
    return {};
}
