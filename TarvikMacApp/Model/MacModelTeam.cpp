#include "TarvikMacApp/Model/MacModel.hpp"

std::vector<std::string> TarvikMacModel::hiredTeam() const
{
    return {};
}

void TarvikMacModel::hire(const std::string&)
{}

void TarvikMacModel::fire(const std::string&)
{}

void TarvikMacModel::receive(const TarvikAgentDefinition&)
{}

void TarvikMacModel::disband(const tarvik::Uuid&)
{}
