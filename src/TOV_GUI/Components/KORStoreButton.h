#pragma once
// cKORStoreButton: one item of the in-game store: header, description and
// price texts, the collected and best-deal marks, entry and exit clips
// after its delay, focus clips with a selection frame and the particle
// space "gui_particle_menu_select", and a tooltip bubble that a resting
// finger opens. The store screens create the buttons in code and fill them
// through the setters; the button takes part in automatic focus
// navigation.
//
// It behaves as the button-set button does in all it shares with it (the
// states, clips, focus, press sound and tooltip), and adds the store's
// nodes: "AnimFlash", "Header", "Desc", "Price", "CollectedIcon" and
// "BestDeal", all optional. Its logo fader ("AnimLogoFader.Anim") stands at
// the start of its "off" and "on" clips when the entry and exit clips are
// set up and plays with them. A store button made by class name has the
// delay -1.0: it plays "in" at its first update and skips "out" when it
// goes before that.
#include "base/ucs2.h"

#include "TOV_GUI/Components/ButtonSetButton.h"

class cKORStoreButton : public cButtonSetButton {
    RTI_DECLARE_CLASS(cKORStoreButton)
public:
    // The delay of the buttons the store screens make.
    static constexpr float StoreDelay = -1.0f;

    // Created by class name: the store's delay.
    cKORStoreButton();
    cKORStoreButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                    const Qv::PureString& path, int id, float delay);
    ~cKORStoreButton() override;

    void SetupNodes() override;
    void Update(float dt) override;
    void OnActivate() override;
    void OnDeactivate() override;

    // Fitted into their text nodes from the node's own size down to 12;
    // nothing without the node.
    void SetHeaderText(const Qv::Ucs2& text);
    void SetDescText(const Qv::Ucs2& text);
    void SetPriceText(const Qv::Ucs2& text);
    // Shown for true, hidden for false; nothing without the node.
    void SetCollectedIcon(bool shown);
    void SetBestDealVisible(bool shown);

    const cGUIQVMovieNodeOwner& GetHeader() const { return m_Header; }
    const cGUIQVMovieNodeOwner& GetDesc() const { return m_Desc; }
    const cGUIQVMovieNodeOwner& GetPrice() const { return m_Price; }
    const cGUIQVMovieNodeOwner& GetCollected() const { return m_Collected; }
    const cGUIQVMovieNodeOwner& GetBestDeal() const { return m_BestDeal; }
    Qv::Fp::Space* GetParticleSpace() const { return m_ParticleSpace; }

    cGUIQVMovieNodeOwner m_AnimFlash;
    cGUIQVMovieNodeOwner m_Price;
    cGUIQVMovieNodeOwner m_Header;
    cGUIQVMovieNodeOwner m_Desc;
    cGUIQVMovieNodeOwner m_Collected;
    cGUIQVMovieNodeOwner m_BestDeal;

private:
    // The logo fader stands at the start of its clip of that name.
    void PoseFader(const char* clip);
};
