#pragma once
// The start-up of the paid boosters: the kept credit tokens of the data
// folder, and the store's delivery of bought packs that no purchase waited
// for or whose credit never succeeded (an earlier run, a late answer, the
// store's own page): booster packs through the booster purchase's credit,
// packs of buy-in tokens ("buyin50") and the wizard pack ("wizpack")
// through their commits, each consumed only after the game server credited
// it. After the store's start-up. Main thread only.
#include <string>

namespace MEKBoosterPurchaseServices {
// The data folder: the profile folder.
void Start();
void Start(const std::string& dataFolder);
void Stop();
} // namespace MEKBoosterPurchaseServices
