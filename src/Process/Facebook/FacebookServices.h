#pragma once
// The social network's start-up: the real login, logout and friends refresh
// go behind the session and the friends handler, the friends handler hears
// of the internet coming back, and the session starts (its silent restore
// of a cached session) when the main menu's root screen first opens. Main
// thread only.
namespace FacebookServices {
void Start();
void Stop();
} // namespace FacebookServices
