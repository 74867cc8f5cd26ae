#pragma once

#include "Support/ErrorOf.hpp"
#include "Support/FixedUuid.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kit {

using tarvik::testing::uuid;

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
