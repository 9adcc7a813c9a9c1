#include "menu_table_start.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "Standins/Screens/MenuScreenServices.h"
#include "Standins/Screens/StartGameProcess.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/format.h"
#include "game_flow.h"
#include "table_flow.h"
#include "table_info.h"
#include "table_info_holder.h"

namespace MenuTableStart {

namespace {

const char* const kLoadingScreen = "LoadingScreen";

// The main screen layer of the menus in the GUI root (the last one), or null.
GUI::cGUIScreenCollection* MenuScreens()
{
    const GUI::cGUI::LayerList& layers = GUI::gGUI.GetLayers();
    for (int i = layers.getCount() - 1; i >= 0; --i)
        if (TOVIsMainScreenLayer(layers[i].get()))
            return dynamic_cast<GUI::cGUIScreenCollection*>(layers[i].get());
    return nullptr;
}

} // namespace

void Install() { cMEKStartGameBaseProcess::SetStarter(&Start); }

bool Start(int tableId, int gameType, bool, bool)
{
    if (gameFlow.isChanging()) {
        log_tableflow.log_(Qv::LogWarning, "table %n: a flow change is under way; the game does not start",
                           Qv::fs32(tableId));
        return false;
    }
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    const TableInfo* info = entry ? entry->GetTableInfo(4) : nullptr;
    if (!info) {
        log_tableflow.log_(Qv::LogError, "table %n is not in the catalogue; the game does not start",
                           Qv::fs32(tableId));
        return false;
    }
    auto* table = new GameFlowObject_Table;
    if (!table->setMetaInfo(*info, gameType, Qv::PureString("table.qvm"), Qv::PureString("score.qvm"))) {
        delete table;
        return false;
    }
    // Nothing else of the start is waited for.
    table->FinishLoading();
    GUI::cGUIScreenCollection* screens = MenuScreens();
    const Qv::PureString loading(kLoadingScreen);
    GUI::cGUIScreen* screen =
        screens && screens->FindScreenByName(loading) >= 0 ? screens->GetScreenByName(loading) : nullptr;
    if (auto* handler = screen ? dynamic_cast<cLoadingScreen*>(screen->GetHandler()) : nullptr) {
        handler->SetGFObject(table);
        screens->NavForward(loading, 0, 0);
        return true;
    }
    // The game flow owns it from here on (and deletes it when it refuses).
    return gameFlow.changeTo(table);
}

} // namespace MenuTableStart
