#pragma once

#include "Support/ErrorOf.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace kit {

// A fixed id whose last digits are `n`, so fixtures can spell it.
inline tarvik::Uuid uuid(unsigned n)
{
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012u", n);
    return *tarvik::Uuid::parse(text);
}

template <class T>
T read(std::string_view text)
{
    return tarvik::json::decode<T>(tarvik::json::parse(text));
}

template <class T>
tarvik::json::Value write(const T& value)
{
    return tarvik::json::encode(value);
}

template <class T>
T roundTrip(const T& value)
{
    return read<T>(tarvik::json::dump(tarvik::json::encode(value)));
}

// The error reading `text` gives; an empty error (and a test failure) when it reads.
template <class T>
tarvik::json::DecodeError readFailure(std::string_view text)
{
    return tarvik::testing::errorOf<tarvik::json::DecodeError>([&] { (void)read<T>(text); })
        .value_or(tarvik::json::DecodeError(tarvik::json::DecodeError::Kind::dataCorrupted, {}, "", ""));
}

} // namespace kit
