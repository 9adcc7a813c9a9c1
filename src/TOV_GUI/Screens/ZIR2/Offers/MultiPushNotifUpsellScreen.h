#pragma once
// The multi-table offer popup ("MultiPushNotifUpsellScreen"): up to four
// table offers side by side on seven panel places ("Offer1" to "Offer7"
// under "Root.Panel"), each with the table's picture, Buy (id = place) and
// the trailer button (id = 8 + place). Offers are the instance's ids whose
// notification record names a table that the catalogue holds and that
// cannot be started yet; which places they take depends on their number
// and the orientation (MultiOfferPlaces). Every change of the catalogue lays
// the offers out again; with none left the popup closes with 0. A touch that
// ends outside every shown panel (its area, Buy or trailer area) closes it.
#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"

class cButtonSetButton;
class cGUIQVTexture;
class cMultiPushNotifUpsellMsgBoxInstance;

namespace GUI {
class cGUIComponentGroup;
class cGUIScreen;
} // namespace GUI

// The places of n offers (1-4) in landscape or portrait; the count of
// places written (0 for other n).
int MultiOfferPlaces(int n, bool portrait, int places[4]);

class cMultiPushNotifPanel {
public:
    cMultiPushNotifPanel() = default;
    cMultiPushNotifPanel(const cMultiPushNotifPanel&) = delete;
    cMultiPushNotifPanel& operator=(const cMultiPushNotifPanel&) = delete;

    // Keeps screen and group and creates the panel's two buttons (ids index
    // and 8 + index) on "Root.Panel.<name>.Panel.Buttons.Buy" and
    // "...Trailer".
    void OnInitialize(const Qv::PureString& name, int index, GUI::cGUIScreen* screen, GUI::cGUIComponentGroup* group);
    void SetupNodes(const Qv::PureString& name);
    // Shows the offer of the table with the two pictures (null: the plane's
    // default picture).
    void Show(int table, cGUIQVTexture* picture, cGUIQVTexture* trailer);
    void Hide();
    // Shown and the touch's ray meets the panel, Buy or trailer area.
    bool OnTouchEvent(const GUI::sTouchEventData& event) const;

    bool IsShown() const { return m_Shown; }
    int GetTable() const { return m_TableContextID; }

    GUI::cGUIScreen* m_Screen = nullptr;
    GUI::cGUIComponentGroup* m_Group = nullptr;
    bool m_Shown = false;
    int m_TableContextID = -1;
    cGUIQVMovieNodeOwner m_Panel;
    cGUIQVMovieNodeOwner m_PanelArea;
    cGUIQVMovieNodeOwner m_BuyArea;
    cGUIQVMovieNodeOwner m_TrailerArea;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_TrailerIcon;
    cButtonSetButton* m_BuyButton = nullptr;
    cButtonSetButton* m_TrailerButton = nullptr;
};

class cMultiPushNotifUpsellScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cMultiPushNotifUpsellScreen)
public:
    static constexpr int PanelCount = 7;
    static constexpr int TrailerIdBase = 8;

    cMultiPushNotifUpsellScreen();
    ~cMultiPushNotifUpsellScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void Activate(int flags) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnComponentEvent(int event, int id) override;

    // The catalogue changed: the offers are laid out again.
    void OnTableInfoChanged();
    // Takes the shown instance and lays its offers out (or closes).
    void Refresh();

    const cMultiPushNotifPanel& GetPanel(int index) const { return m_Panels[index]; }

    cGUIQVMovieNodeOwner m_Panel;
    PlatformLib::PPtr<cMultiPushNotifUpsellMsgBoxInstance> m_Instance;
    cMultiPushNotifPanel m_Panels[PanelCount];

private:
    PlatformLib::EventHandler<void()> m_TablesChanged;
};
