#pragma once

class TarvikWorkState;

// The legal moves between work states.
namespace TarvikWorkTransition {

// Whether work may move from `from` to `to`. Payloads never change the answer.
bool allows(const TarvikWorkState& from, const TarvikWorkState& to);

} // namespace TarvikWorkTransition
