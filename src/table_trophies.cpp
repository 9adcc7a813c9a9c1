/*
 * Makes a table's trophy pictures through the installed maker; without one, or when it returns
 * null, the caller gets the base class, whose Load fails.
 */
#include "table_trophies.h"

namespace {

TableTrophyPictures::Maker s_Maker = nullptr;

} // namespace

TableTrophyPictures::~TableTrophyPictures() = default;

std::unique_ptr<TableTrophyPictures> TableTrophyPictures::Make(int max)
{
    if (s_Maker)
        if (std::unique_ptr<TableTrophyPictures> pictures = s_Maker(max))
            return pictures;
    return std::make_unique<TableTrophyPictures>();
}

void TableTrophyPictures::SetMaker(Maker maker) { s_Maker = maker; }
