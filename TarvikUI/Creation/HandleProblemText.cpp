/*
 * Turns a refused handle's problem into display text by choosing a key suffix and looking the full
 * key up, so `tooShort` reads "agent.handle.problem.short".
 */
#include "TarvikUI/Creation/HandleProblemText.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

std::string tarvikHandleProblemText(TarvikHandle::Problem problem)
{
    // The starting suffix keeps the key complete if a value matches no case.
    const char* suffix = "taken";
    switch (problem) {
    case TarvikHandle::Problem::tooShort: suffix = "short"; break;
    case TarvikHandle::Problem::tooLong: suffix = "long"; break;
    case TarvikHandle::Problem::badCharacters: suffix = "characters"; break;
    case TarvikHandle::Problem::startsWithNumber: suffix = "number"; break;
    case TarvikHandle::Problem::startsWithSymbol: suffix = "symbol"; break;
    case TarvikHandle::Problem::reserved: suffix = "reserved"; break;
    case TarvikHandle::Problem::taken: suffix = "taken"; break;
    }
    return TarvikL10n::s(std::string("agent.handle.problem.") + suffix);
}
