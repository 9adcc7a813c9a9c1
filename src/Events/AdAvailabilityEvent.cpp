// The availability event's look-ups: the active table and the current
// screen of the GUI.
#include "Events/Vocabulary/AdvertisingEvents.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"

namespace {

// The name of the current screen of the named GUI layer; empty when the
// layer is missing, is no screen collection or has no current screen.
Qv::String CurrentScreenOf(const char* layerName)
{
    const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString(layerName));
    const auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(layer.get());
    const GUI::cGUIScreen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    if (!screen)
        return Qv::String();
    Qv::String name;
    name.format("%n", screen->GetName());
    return name;
}

} // namespace

cAdAvailabilityEvent::cAdAvailabilityEvent(const Qv::PureString& providers, bool available, int placement,
                                           Qv::String firstText, Qv::String placementName, Qv::String entryId)
    : m_Providers(providers), m_Available(available), m_Placement(placement),
      m_TableID(TableEvents::PLTIDOf(gActiveTableID)), m_FirstText(static_cast<Qv::String&&>(firstText)),
      m_ScreenName(CurrentScreenOf("PopupScreens")), m_PlacementName(static_cast<Qv::String&&>(placementName)),
      m_EntryID(static_cast<Qv::String&&>(entryId))
{
    if (m_ScreenName.isEmpty())
        m_ScreenName = CurrentScreenOf("Screens");
}
