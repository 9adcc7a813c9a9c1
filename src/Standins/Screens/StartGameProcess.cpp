/*
 * Starts a game on a table and follows its loading to the end. Create picks a process class by
 * game type, and the base constructor runs Begin at once, which gets a flow object from the table
 * hooks and passes it to a loading screen or straight to the game flow. OnWork then asks the hooks
 * and that screen, step by step, whether the table may run. Unless a starter is set, the hooks
 * have to be installed before Create is called. OnWork only compares the flow object or passes it
 * back to the hooks, since the game flow may have deleted it.
 */
#include "Standins/Screens/StartGameProcess.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Standins/StandinCalls.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/LoadingScreen.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/log.h"
#include "game_flow.h"

namespace {

GUI::cGUIScreenCollection* AsCollection(GUI::cGUILayer* layer) { return dynamic_cast<GUI::cGUIScreenCollection*>(layer); }

// The loading screen's handler of that name: on the layer "Screens", else on
// the topmost main screen layer that has it (the pause menu's); null when no
// layer has one.
cLoadingScreen* FindLoadingScreen(const Qv::PureString& name, GUI::cGUIScreenCollection** collection)
{
    auto find = [&](GUI::cGUIScreenCollection* screens) -> cLoadingScreen* {
        // The search by name comes first, so a layer without such a screen is left before the
        // screen itself is fetched. The caller's collection is written only when a handler is
        // found.
        if (!screens || screens->FindScreenByName(name) < 0)
            return nullptr;
        GUI::cGUIScreen* screen = screens->GetScreenByName(name);
        auto* handler = screen ? dynamic_cast<cLoadingScreen*>(screen->GetHandler()) : nullptr;
        if (handler && collection)
            *collection = screens;
        return handler;
    };
    const Qv::SharedPointer<GUI::cGUILayer> named =
        GUI::gGUI.GetGUILayerByName(Qv::PureString(cMEKStartGameBaseProcess::ScreenLayerName));
    if (cLoadingScreen* handler = find(AsCollection(named.get())))
        return handler;
    const GUI::cGUI::LayerList& layers = GUI::gGUI.GetLayers();
    for (int i = layers.getCount() - 1; i >= 0; --i)
        if (TOVIsMainScreenLayer(layers[i].get()))
            if (cLoadingScreen* handler = find(AsCollection(layers[i].get())))
                return handler;
    return nullptr;
}

Qv::PureString ChosenLoadingScreen()
{
    return Qv::PureString(cQGSOnlineConfigBase::Current().IsEggUnlockEnabled()
                              ? cMEKStartGameBaseProcess::EggsLoadingScreenName
                              : cMEKStartGameBaseProcess::LoadingScreenName);
}

} // namespace

bool cMEKStartGameBaseProcess::Create(int tableId, int gameType, bool offline, bool restart)
{
    Qv::EmbeddedString<128> text;
    text.format("cMEKStartGameBaseProcess::Create %n %n %n %n", Qv::fs32(tableId), Qv::fs32(gameType),
                Qv::fbool(offline), Qv::fbool(restart));
    Standins::recordCall(text);
    // A starter replaces everything below, but the call has already been recorded by then.
    if (s_Starter)
        return s_Starter(tableId, gameType, offline, restart);
    cMEKStartGameBaseProcess* process = nullptr;
    // Type 0 is split by offline. Type 3 gives a hot-seat game whatever offline says, while types
    // 1 and 5 fall through to the log line and false.
    if (gameType == 0 && offline)
        process = new cMEKStartOfflineGameProcess(tableId, restart);
    else if (gameType == 0)
        process = new cMEKStartSingleGameProcess(tableId, restart);
    else if (gameType >= 2 && gameType <= 4)
        process = new cMEKStartHotSeatGameProcess(tableId, gameType, restart);
    else {
        Standins::log_standins.log_(Qv::LogWarning, "start-game: game type %n of table %n is none; nothing starts",
                                    Qv::fs32(gameType), Qv::fs32(tableId));
        return false;
    }
    // The process manager holds it from its creation on.
    return !process->HasError();
}

cMEKStartGameBaseProcess::cMEKStartGameBaseProcess(const char* name, int tableId, int gameType, bool offline,
                                                   bool restart)
    : PlatformLib::Process(Qv::PureString(name), true), m_TableId(tableId), m_GameType(gameType), m_Offline(offline),
      m_Restart(restart)
{
    // Begin runs inside the constructor, so its error is already set when Create asks HasError().
    Begin();
}

bool cMEKStartGameBaseProcess::Begin()
{
    GameFlowObject* object = s_Hooks ? s_Hooks->CreateTableFlowObject(m_TableId, m_GameType, m_Offline, m_Restart)
                                     : nullptr;
    if (!object) {
        if (!s_Hooks)
            Standins::log_standins.log_(Qv::LogWarning, "start-game: no table hooks; table %n does not start",
                                        Qv::fs32(m_TableId));
        SetError(ErrorNoTable);
        return false;
    }
    m_FlowObject = object;
    GUI::cGUIScreenCollection* screens = nullptr;
    const Qv::PureString name = ChosenLoadingScreen();
    if (cLoadingScreen* loading = FindLoadingScreen(name, &screens)) {
        m_LoadingScreen = loading;
        // The screen gets the flow object before the navigation, so it already holds the object
        // when it is shown.
        loading->SetGFObject(object);
        screens->NavForward(name, 0, 0);
        return true;
    }
    // The game flow owns it from here on (and deletes it when it refuses).
    if (!gameFlow.changeTo(object)) {
        // m_FlowObject still has its old value here, but the error makes OnWork return before it
        // uses the pointer.
        SetError(ErrorRefused);
        return false;
    }
    return true;
}

cLoadingScreen* cMEKStartGameBaseProcess::GetLoadingScreen() const
{
    if (!m_LoadingScreen)
        return nullptr;
    // The layers are searched again and the result is only compared with the stored pointer,
    // because the screen may be gone since Begin. The stored pointer is not followed here.
    cLoadingScreen* current = FindLoadingScreen(ChosenLoadingScreen(), nullptr);
    return current == m_LoadingScreen ? current : nullptr;
}

bool cMEKStartGameBaseProcess::OnWork(double)
{
    // After an error, or without a flow object or hooks, there is nothing to wait for and the work
    // ends.
    if (HasError() || !m_FlowObject || !s_Hooks)
        return true;
    cLoadingScreen* loading = GetLoadingScreen();
    // Still waiting on the loading screen for the flow change.
    if (loading && loading->GetGFObject() == m_FlowObject)
        return false;
    // This test has to stand before the other hook calls, which get the same pointer and need a
    // table that still exists.
    if (!s_Hooks->IsTableAlive(m_FlowObject)) {
        Standins::log_standins.log_(Qv::LogWarning, "start-game: table %n was refused by the game flow",
                                    Qv::fs32(m_TableId));
        SetError(ErrorRefused);
        // Clearing the pointer keeps GetFlowObject from giving out a deleted object.
        m_FlowObject = nullptr;
        return true;
    }
    if (!loading) {
        s_Hooks->FinishTableLoading(m_FlowObject);
        m_FinishedLoading = true;
        return true;
    }
    if (!s_Hooks->IsTableLoaded(m_FlowObject))
        return false;
    // This point is reached again in each step while CanFinishLoading answers false, so the flag
    // keeps the message to one. With three false answers before a true one, the screen is told
    // once and asked four times.
    if (!m_LoadCompleted) {
        m_LoadCompleted = true;
        loading->OnLoadCompleted();
    }
    if (!loading->CanFinishLoading())
        return false;
    s_Hooks->FinishTableLoading(m_FlowObject);
    m_FinishedLoading = true;
    return true;
}

cMEKStartSingleGameProcess::cMEKStartSingleGameProcess(int tableId, bool restart)
    : cMEKStartGameBaseProcess("cMEKStartSingleGameProcess", tableId, 0, false, restart)
{
}

cMEKStartOfflineGameProcess::cMEKStartOfflineGameProcess(int tableId, bool restart)
    : cMEKStartGameBaseProcess("cMEKStartOfflineGameProcess", tableId, 0, true, restart)
{
}

// The type is a parameter here because it varies from 2 to 4, while the two classes above pass a
// fixed 0.
cMEKStartHotSeatGameProcess::cMEKStartHotSeatGameProcess(int tableId, int gameType, bool restart)
    : cMEKStartGameBaseProcess("cMEKStartHotSeatGameProcess", tableId, gameType, false, restart)
{
}
