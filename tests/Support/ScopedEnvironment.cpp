#include "ScopedEnvironment.hpp" // the support library sees its own folder only through this path

#include <cstdlib>

namespace tarvik::testing {
namespace {

void setOrUnset(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

} // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, std::optional<std::string> value) : m_name(std::move(name))
{
    if (const char* previous = std::getenv(m_name.c_str()))
        m_previous = previous;
    setOrUnset(m_name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    setOrUnset(m_name, m_previous);
}

} // namespace tarvik::testing
