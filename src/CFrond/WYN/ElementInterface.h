#pragma once
// What the game modes' interfaces on playfield elements share: whether the
// interface's game mode runs, the binding with its one log line when the
// element or the mode is missing, and the switch rule of "set" (at once
// while the mode runs, otherwise kept until the mode continues).
class FRResourceInterfaceBase;

// The interface's game mode ("Owner") runs; never without one.
bool IsOwnerRunning(FRResourceInterfaceBase& iface);
// Binds the interface to its element and its mode (InitializeResources).
// One log line when it has no element (the property named) or no mode: it
// then does nothing.
void BindElementInterface(FRResourceInterfaceBase& iface, bool hasElement, const char* elementProperty = "Resource");
// While the mode runs, processing goes on or off at once; otherwise only the
// request is kept.
void SwitchOrKeep(FRResourceInterfaceBase& iface, bool on, bool& kept);
