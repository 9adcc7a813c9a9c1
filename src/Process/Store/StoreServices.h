#pragma once
// The store library's start-up: the phone store and the entitlement records
// of the data folder, the ownership hook of the table scan, the delivery of
// table, bundle and remove-ads transactions left unfinished, and the price lookup
// behind the product catalogue. Main thread only.
#include <string>

namespace StoreServices {
// The data folder: the profile folder.
void Start();
void Start(const std::string& dataFolder);
// The catalogue and the table scan answer without the store again.
void Stop();
} // namespace StoreServices
