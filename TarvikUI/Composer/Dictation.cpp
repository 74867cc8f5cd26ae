#include "TarvikUI/Composer/Dictation.hpp"

#include "TarvikUI/DesignSystem/L10n.hpp"

std::shared_ptr<TarvikDictation> TarvikDictation::make()
{
    return std::make_shared<TarvikDictation>();
}

bool TarvikDictation::isArmed() const
{
    const auto kind = m_phase.get().kind;
    return kind == Phase::Kind::requesting || kind == Phase::Kind::listening;
}

bool TarvikDictation::isListening() const
{
    return m_phase.get().kind == Phase::Kind::listening;
}

void TarvikDictation::start()
{
    m_phase = Phase::unavailable(TarvikL10n::s("composer.dictate.unavailable"));
}

void TarvikDictation::stop()
{
    if (isArmed())
        m_phase = Phase::idle();
}

void TarvikDictation::cancel()
{
    stop();
    m_transcript = std::string();
}
