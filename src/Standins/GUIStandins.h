#pragma once
// Stand-ins of the GUI classes that the table scene reaches, until the GUI
// exists: the pause menu's notices (cGUIPauseMenuObject). Calls are recorded
// (Standins::recordCall).
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

namespace Qv {
class LoadRepository;
} // namespace Qv

class FRTable;

// The GUI layer that shows a meta game's information (the scores of a
// hot-seat game) for a player slot and its table.
class cMetaGameInfoLayer {
public:
    cMetaGameInfoLayer(const Qv::PureString& name, int slot, FRTable* host)
        : m_Name(name), m_Slot(slot), m_Host(host)
    {
    }
    Qv::String m_Name;
    int m_Slot;
    FRTable* m_Host;
};

// The running table's pause menu; the table scene tells it of resets and
// competition notices, the play table asks it whether the table is paused
// and gives it the game's notice line.
class cGUIPauseMenuObject {
public:
    // The life of its GUI beside the table flow object's, each step recorded
    // ("cGUIPauseMenuObject::CreateFrom pause_menu.cfg", "...::initialize").
    void CreateFrom(const Qv::PureString& configName);
    void addTo(Qv::LoadRepository& repository);
    void initialize();
    void postInitialize();
    void removeFrom();
    void destroy();
    // Takes the layer into its GUI (deleted with it); recorded with the
    // layer's name and slot.
    void AddGUILayer(cMetaGameInfoLayer* layer);
    // Shown over the table (a setting here); process counts its calls.
    bool IsActive() const { return guiActive; }
    void process(float) { ++m_Processed; }
    void OnResolutionChanged();
    // Whether the table is drawn under the GUI (a setting here).
    bool RenderTable() const { return renderTable; }

    // Written by the table flow object.
    int m_GameType = 0;
    bool guiActive = false;
    bool renderTable = true;
    int m_Processed = 0;
    Qv::DynamicArray<cMetaGameInfoLayer*> m_Layers;

    cGUIPauseMenuObject() = default;
    ~cGUIPauseMenuObject() { destroyLayers(); }
    cGUIPauseMenuObject(const cGUIPauseMenuObject&) = delete;
    cGUIPauseMenuObject& operator=(const cGUIPauseMenuObject&) = delete;
    void destroyLayers();

    void SetNotify(const Qv::PureUcs2& text);
    void OnResetTable();
    bool IsTablePaused() const { return tablePaused; }
    bool IsPauseMenuActive() const { return active; }
    bool IsNotifyWindowRdy() const { return notifyReady; }
    void OnPause();
    void OnPauseToAvatar();
    // Recorded: the change to the main menu asked for.
    void ChangeToMainMenu();
    void ResetNotify();
    // The notice line: two texts (here their keys, recorded).
    void SetNotify(const Qv::PureString& top, const Qv::PureString& bottom);

    Qv::Ucs2 m_Notify;
    int m_Resets = 0;
    bool tablePaused = false;
    bool active = false;
    bool notifyReady = true;

    // The pause menu of the table being played; null without one.
    static cGUIPauseMenuObject* s_Current;
    // The current pause menu, or the stand-in's own when none is current.
    static cGUIPauseMenuObject& Get();
};
