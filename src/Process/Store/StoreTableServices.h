#pragma once
// The store's table upkeep at start-up: the update and the deletion of a
// downloaded table answer the menus' calls from here on, and a verified
// remove-ads purchase that no purchase waited for applies the ad removal to
// the catalogue, and the special sale (never active) is there to be asked.
// Main thread only.
namespace StoreTableServices {
// After StoreServices::Start (it replaces the plain remove-ads delivery).
void Start();
// The menus' calls get the recording defaults again.
void Stop();
} // namespace StoreTableServices
