#pragma once
// What a screen needs to host a menu set: the pool of menu buttons made on
// the screen movie's numbered nodes, the menu set with the screen's
// interface object, and a menu change that waits until the pool's
// components have finished their exit clips.
//
// Pool nodes: "Root.Buttons.Menu0%n" for n = 1, 2, ... up to the first
// missing node (the tenth is "Menu010"): menu buttons with the id n - 1,
// the entry delay (n - 1) x 0.05 s, not activated with the screen's group
// (the menu set activates the ones it places).
#include "base/dynamicarray.h"
#include "base/sharedobject.h"

class cBasicGUIComponent;
class cGUIMenuInterface;
class cGUIMenuSet;
class cGUIQVMovie;
namespace GUI {
class cGUIComponentGroup;
}

class cGUIMenuSetHost {
public:
    static constexpr int MaxMenuButtons = 99;
    static constexpr float ButtonStagger = 0.05f;

    cGUIMenuSetHost() = default;
    // Deletes the menu set and the interface object it was given.
    ~cGUIMenuSetHost();
    cGUIMenuSetHost(const cGUIMenuSetHost&) = delete;
    cGUIMenuSetHost& operator=(const cGUIMenuSetHost&) = delete;

    // Takes the menu set (a held one is deleted first).
    void SetMenuSet(cGUIMenuSet* set);
    cGUIMenuSet* GetMenuSet() const { return m_Set; }
    // Takes the interface object; the menu set gets it unless it has one.
    void SetInterface(cGUIMenuInterface* menuInterface);
    cGUIMenuInterface* GetInterface() const { return m_Interface; }

    // The menu buttons, choosers and sliders of the movie's numbered nodes
    // ("Root.Buttons.Menu0%n", "Chooser0%n", "Slider0%n"), added to the
    // group (which owns them) with ids in that order. Returns how many.
    int CreatePool(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& screenMovie);
    // Adds a component made elsewhere (choosers, sliders) to the pool.
    void AddToPool(cBasicGUIComponent* component) { m_Pool.add(component); }
    const Qv::DynamicArray<cBasicGUIComponent*>& GetPool() const { return m_Pool; }

    // Lays the menu out at once (no menu set: nothing).
    void ActivateMenu(int menu, int orientation);
    // Hides the placed components with their exit clips and lays the menu
    // out once none of the pool is busy any more (Update).
    void RequestMenu(int menu);
    bool HasPendingMenu() const { return m_HasPending; }
    // Forgets a requested menu (a screen that lays its menu out anew).
    void ClearPendingMenu() { m_HasPending = false; }
    int GetPendingMenu() const { return m_PendingMenu; }
    void Update(int orientation);
    // A component event to the menu set.
    void OnComponentEvent(int event, int id);
    void Refresh();

private:
    bool PoolIdle() const;

    cGUIMenuSet* m_Set = nullptr;
    cGUIMenuInterface* m_Interface = nullptr;
    Qv::DynamicArray<cBasicGUIComponent*> m_Pool;
    int m_PendingMenu = -1;
    bool m_HasPending = false;
};
