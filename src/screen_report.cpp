/*
 * Compares what the GUI and the table show after a frame with what was remembered from the last
 * reported frame, and logs only the differences. Each report first collects the present screens
 * and focus by layer name, then logs changes, then replaces the remembered maps; the message box
 * and the table's two flags follow the same pattern. The helpers turn components and texts into
 * names fit for a log line. Nothing in the GUI or the game is changed by it.
 */
#include "screen_report.h"

#include <vector>

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/Components/GUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/KORTableLayer.h"
#include "base/log.h"
#include "game_flow.h"
#include "table_flow.h"

namespace {

Qv::Log log_screens(Qv::log, Qv::PureString("screens"), Qv::LogNotice);

// Built from pointer and length, so the text needs no ending zero; a null pointer is replaced by
// an empty literal.
std::string Text(const Qv::PureString& text)
{
    return std::string(text.chars() ? text.chars() : "", size_t(text.length()));
}

// A component's name for the report: its movie node's name, or its id.
std::string ComponentName(GUI::cGUIComponent& component)
{
    if (auto* basic = dynamic_cast<cBasicGUIComponent*>(&component))
        if (cGUIQVMovieNode* node = basic->GetOwner().GetNode())
            if (!node->GetName().isEmpty())
                return Text(node->GetName());
    return "component " + std::to_string(component.GetId());
}

// The component of the groups whose navigation node is the node, by name;
// empty when none is.
std::string NodeName(GUI::cGUINavigationNode* node, const std::vector<GUI::cGUIComponentGroup*>& groups)
{
    // A component can own its navigation node through the auto-navigation interface or be the node
    // itself, so both are tested. The first match in group order gives the name.
    for (GUI::cGUIComponentGroup* group : groups)
        for (int i = 0; group && i < group->GetComponentCount(); ++i) {
            GUI::cGUIComponent* component = group->GetComponentByIndex(i);
            if (!component)
                continue;
            auto* nav = component->GetInterface<cTOVAutoNavInterfaceBase>();
            if ((nav && nav->GetNavNode() == node) || dynamic_cast<GUI::cGUINavigationNode*>(component) == node)
                return ComponentName(*component);
        }
    return std::string();
}

std::string Ascii(const Qv::PureUcs2& text)
{
    // Keeps the box text to one log line: line breaks become spaces, other characters outside
    // printable ASCII become "?", and the text ends after 60 characters. Two boxes that differ
    // only beyond that point therefore count as the same box.
    std::string out;
    for (Qv::s32 i = 0; i < text.length() && out.size() < 60; ++i)
        out += text[i] >= 32 && text[i] < 127 ? char(text[i]) : (text[i] == '\n' ? ' ' : '?');
    return out;
}

} // namespace

void ScreenReport::afterFrame()
{
    // Leaves the remembered state alone while the level is off, so the first report after it is
    // turned on tells everything that differs from the last report.
    if (!log_screens.isLogging(Qv::LogInfo))
        return;
    auto* carousel =
        dynamic_cast<cKORTableLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("KORTableLayer")).get());
    std::map<std::string, std::string> screens, focus;
    for (const Qv::SharedPointer<GUI::cGUILayer>& layer : GUI::gGUI.GetActiveLayers()) {
        auto* collection = dynamic_cast<GUI::cGUIScreenCollection*>(layer.get());
        GUI::cGUIScreen* screen = collection && collection->IsActive() ? collection->GetCurrentScreen() : nullptr;
        if (!screen)
            continue;
        const std::string name = Text(layer->GetLayerName());
        screens[name] = Text(screen->GetName());
        GUI::cGUINavigationLayout* layout = &screen->GetNavigationLayout();
        GUI::cGUINavigationNode* node = layout ? layout->GetFocusedNode() : nullptr;
        // No focus is recorded while a screen is not in its active state. Its entry then drops out
        // of the remembered map, so the focus is logged again once the screen is active, even on
        // the same component.
        if (!node || screen->GetState() != GUI::cGUIScreen::StateActive)
            continue;
        std::vector<GUI::cGUIComponentGroup*> groups = {&screen->GetComponentGroup()};
        if (auto* own = dynamic_cast<cTOVScreenLayer*>(collection))
            groups.push_back(&own->GetComponents());
        // The focused node may belong to the table carousel, which is a layer of its own, so its
        // components are searched too while it is active.
        if (carousel && carousel->GetState() == cKORTableLayer::StateActive)
            groups.push_back(&carousel->GetComponents());
        std::string shown = NodeName(node, groups);
        if (shown.empty())
            shown = "a node of its own";
        // The drawn state is part of the compared text, so showing or hiding the focus is logged
        // even when the component stays the same.
        focus[name] = shown + (layout->IsFocusShown() ? "" : " (not drawn)");
    }
    // Looking up a new layer adds an empty entry to m_Screens. That does not disturb the closing
    // loop below, since such a layer is in screens as well, and the whole map is replaced
    // afterwards.
    for (const auto& [layer, screen] : screens)
        if (m_Screens[layer] != screen)
            log_screens.log_(Qv::LogInfo, "%n shows %n", Qv::PureString(layer.c_str()), Qv::PureString(screen.c_str()));
    for (const auto& [layer, screen] : m_Screens)
        if (!screens.count(layer))
            log_screens.log_(Qv::LogInfo, "%n closes %n", Qv::PureString(layer.c_str()), Qv::PureString(screen.c_str()));
    for (const auto& [layer, node] : focus)
        if (m_Focus[layer] != node)
            log_screens.log_(Qv::LogInfo, "%n focus on %n", Qv::PureString(layer.c_str()), Qv::PureString(node.c_str()));
    m_Screens = screens;
    m_Focus = focus;

    std::string box;
    // The lowest channel with a non-empty text wins; a box without text counts as no box.
    if (const cGUIMsgBoxHandler* handler = cGUIMsgBoxHandler::GetIfCreated())
        for (int channel = 0; channel < cGUIMsgBoxInstance::ChannelCount && box.empty(); ++channel)
            if (cGUIMsgBoxHandlerInstance* instance = handler->GetChannel(channel))
                if (cGUIMsgBoxInstance* shown = instance->GetShownInstance())
                    box = Ascii(shown->m_Text);
    if (box != m_Box) {
        if (box.empty())
            log_screens.log_(Qv::LogInfo, "the box closes");
        else
            log_screens.log_(Qv::LogInfo, "box: %n", Qv::PureString(box.c_str()));
    }
    m_Box = box;

    // The table's game, as its display shows it.
    GameFlowObject_Table* table = GameFlowObject_Table::m_Instance;
    if (table && gameFlow.getCurrent() != table)
        table = nullptr;
    const bool game = table && table->IsGameInProgress();
    const bool initials = table && table->IsInitialsEntryOpen();
    // The game counts as running only while the table is the current flow object, so leaving the
    // table also logs an end; table is null then and the line reports 0 points.
    if (game != m_Game) {
        if (game)
            log_screens.log_(Qv::LogInfo, "the game starts");
        else
            log_screens.log_(Qv::LogInfo, "the game ends with %n points",
                             Qv::PureString(std::to_string(table ? table->GetRunningGameScore() : 0).c_str()));
    }
    if (initials != m_Initials)
        log_screens.log_(Qv::LogInfo, initials ? "the initials entry opens" : "the initials entry closes");
    m_Game = game;
    m_Initials = initials;
}
