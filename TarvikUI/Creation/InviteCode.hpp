#pragma once

#include "TarvikKit/Team/InviteCodeForm.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Invitation codes: six characters of an alphabet without the look-alikes 0, 1, I and O.
struct TarvikInviteCode {
    static constexpr std::string_view alphabet = tarvik::inviteCode::alphabet;
    static constexpr std::size_t length = tarvik::inviteCode::length;

    // A fresh code from the secure random source; repeats are possible and not prevented.
    static std::string makeCode();
};

// How redeeming a code came out.
struct TarvikInviteRedeemResult {
    struct Ok {
        long long credits = 0;
        friend bool operator==(const Ok&, const Ok&) = default;
    };
    struct OwnCode {
        friend bool operator==(const OwnCode&, const OwnCode&) = default;
    };
    struct AlreadyUsed {
        friend bool operator==(const AlreadyUsed&, const AlreadyUsed&) = default;
    };
    struct Invalid {
        friend bool operator==(const Invalid&, const Invalid&) = default;
    };
    std::variant<Ok, OwnCode, AlreadyUsed, Invalid> value;

    static TarvikInviteRedeemResult ok(long long credits) { return {Ok{credits}}; }
    static TarvikInviteRedeemResult ownCode() { return {OwnCode{}}; }
    static TarvikInviteRedeemResult alreadyUsed() { return {AlreadyUsed{}}; }
    static TarvikInviteRedeemResult invalid() { return {Invalid{}}; }

    friend bool operator==(const TarvikInviteRedeemResult&, const TarvikInviteRedeemResult&) = default;
};
