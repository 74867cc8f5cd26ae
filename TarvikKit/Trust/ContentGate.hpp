#pragma once

#include "TarvikKit/Trust/ContentReview.hpp"

// The one gate content passes before it is offered to a model.
namespace TarvikContentGate {

// Removes secrets (at every trust level), then looks for injection phrases in the redacted text.
TarvikContentReview review(const TarvikContent& content);

} // namespace TarvikContentGate
