#include "TarvikMacApp/Model/MacModel.hpp"

void TarvikMacModel::remember(const TarvikLinkTurn&)
{}

void TarvikMacModel::file(const TarvikLinkTurn&)
{}

void TarvikMacModel::bumpUnread(const tarvik::Uuid&)
{}

void TarvikMacModel::open(const tarvik::Uuid&)
{}

void TarvikMacModel::startChat(const std::string&, const std::string&)
{}

void TarvikMacModel::beginNewChat(const std::optional<tarvik::Uuid>&)
{}

void TarvikMacModel::create(const TarvikMacDraft&)
{}

std::vector<TarvikMacChat> TarvikMacModel::chats(std::string_view) const
{
    return {};
}

std::int64_t TarvikMacModel::waiting(std::string_view) const
{
    return 0;
}

void TarvikMacModel::markRead(const tarvik::Uuid&)
{}

void TarvikMacModel::move(const tarvik::Uuid&, const tarvik::Uuid&)
{}

void TarvikMacModel::deleteChat(const tarvik::Uuid&)
{}

void TarvikMacModel::renameChat(const tarvik::Uuid&, const std::string&)
{}

void TarvikMacModel::newFolder()
{}

void TarvikMacModel::renameFolder(const tarvik::Uuid&, const std::string&)
{}

void TarvikMacModel::deleteFolder(const tarvik::Uuid&)
{}

void TarvikMacModel::toggle(const tarvik::Uuid&)
{}

std::optional<TarvikMacChat> TarvikMacModel::openChat() const
{
    return std::nullopt;
}
