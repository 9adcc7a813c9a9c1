#pragma once
// The pack sale popup ("PackSaleScreen"): a table sold in a pack or with a
// sale screen of its own, with the pack picture, a feature text, Buy (id 0)
// and the trailer buttons (id 1, and id 2 when the movie has
// "Root.Panel.Buttons.BtnTrailer"). It always closes with 0: by Buy, by the
// back button or by a touch that ends outside "Root.Panel.Area". A trailer
// plays with the popup left open. Buy starts the pack purchase for a table
// that the catalogue still holds, that cannot be started and that is no
// base table.
//
// The popup needs the instance its layer shows; without one, or for a table
// the catalogue does not hold, it closes with 0 as soon as it shows.
#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"

class cPackSaleMsgBoxInstance;

class cPackSaleScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cPackSaleScreen)
public:
    enum : int { BuyButton = 0, TrailerButton = 1, SecondTrailerButton = 2 };

    cPackSaleScreen();
    ~cPackSaleScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    bool OnDeactivate(float dt) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    // The back key through the popup layer closes with 0 as well.
    void OnDefaultBack() override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnComponentEvent(int event, int id) override;

    // The buy-in tokens the purchase of the table gives (0 without an entry).
    static int TokensForTable(int tableContextId);

    cGUIQVMovieNodeOwner m_Panel;
    cGUIQVMovieNodeOwner m_Area;
    cGUIQVMovieNodeOwner m_FeatureText;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_TrailerIcon;
    PlatformLib::PPtr<cPackSaleMsgBoxInstance> m_Instance;
    cGUIQVTexture m_IconTexture;
    cGUIQVTexture m_TrailerTexture;
};
