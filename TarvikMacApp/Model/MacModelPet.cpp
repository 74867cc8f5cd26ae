#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbPet/OrbPetWindow.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"

void TarvikMacModel::switchPet()
{
    const bool on = petEnabled.peek();
    if (on == m_petShown)
        return;
    m_petShown = on;
    TarvikOrbPetWindow& companion = TarvikOrbPetWindow::shared();
    if (!on) {
        companion.hide();
        return;
    }
    companion.team = hiredTeam();
    companion.modelName = TarvikModel::resolvedName(library.peek().settings.modelName);
    companion.onModel = [weakSelf = std::weak_ptr(m_self)](const std::string& name) {
        const auto self = weakSelf.lock();
        if (self && (*self)->library.peek().settings.modelName != name)
            (*self)->library.mutate([&](TarvikMacLibrary& changed) { changed.settings.modelName = name; });
    };
    companion.onAsk = [weakSelf = std::weak_ptr(m_self)](const std::string& agent, const std::string& message) {
        if (const auto self = weakSelf.lock())
            (*self)->askFromCompanion(agent, message);
    };
    companion.show();
}

void TarvikMacModel::askFromCompanion(const std::string& agent, const std::string& message)
{
    // A question from the desktop is answered like one from the window. A reply still streaming
    // would hold it back, so it is stopped first, keeping what it had shown.
    if (live.peek() && !live.peek()->failure)
        stop();
    clearFailure();
    startChat(agent, TarvikOrbCopy::name(agent));
    ask(message, agent);
}
