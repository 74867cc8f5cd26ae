#include "TarvikKit/Trust/ContentGate.hpp"

TarvikContentReview TarvikContentGate::review(const TarvikContent& content)
{
    TarvikSecretScanner::Redaction redaction = TarvikSecretScanner::redact(content.text);
    TarvikContent redacted{std::move(redaction.text), content.trust, content.source, content.retrieved};
    std::vector<TarvikInjectionScanner::Signal> injection = TarvikInjectionScanner::scan(redacted);
    return {std::move(redacted), std::move(redaction.hits), std::move(injection)};
}
