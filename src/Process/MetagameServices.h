#pragma once
// The meta-game library's start-up: the online configuration (which becomes
// the account layer's current one and listens to the title configuration),
// the booster handler, the played-games process, which installs itself
// behind the lower libraries' advertisement gates, and the table-unlock
// progress handler, the start-game processes, the competitions and the buy-in
// behind the lower libraries' calls. Main thread only.
namespace MetagameServices {
void Start();
// The gates answer their defaults again (the processes stay with the
// process manager until it shuts down).
void Stop();
} // namespace MetagameServices
