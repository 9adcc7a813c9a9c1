#pragma once
// cKORTableIconButton: the button that stands for one table in the table
// carousel and the collection screens. Over the button-set button it holds
// overlays that its owner switches per table (lock, update, watch-an-ad,
// focus highlight, a looping flash and highlight), three lines of text on
// backing planes, and three eggs shown hatched or closed. Its idle "store"
// animation plays random clips back to back by itself.
//
// The button decides nothing about the table; the owner sets what shows.
// Every node here is optional: a missing node turns its setter into a
// no-op. Activation hides the three backing planes and the eggs until the
// owner sets a text or shows the eggs again.
#include "base/ucs2.h"

#include "GUI/GUIQVTexture.h"
#include "TOV_GUI/Components/ButtonSetButton.h"

class cKORTableIconButton : public cButtonSetButton {
    RTI_DECLARE_CLASS(cKORTableIconButton)
public:
    static constexpr int EggCount = 3;

    cKORTableIconButton();
    cKORTableIconButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                        const Qv::PureString& path, int id, float activationDelay);
    ~cKORTableIconButton() override;

    void Update(float dt) override;
    void SetupNodes() override;
    void OnActivate() override;
    void ChangeState(int state) override;

    // Overlays: shown or hidden while their movie is shown.
    void SetLockIcon(bool on) { ShowOverlay(m_LockIcon, on); }
    void SetUpdateIcon(bool on) { ShowOverlay(m_UpdateIcon, on); }
    void SetAdIcon(bool on) { ShowOverlay(m_AdIcon, on); }
    void SetFocusIcon(bool on) { ShowOverlay(m_FocusIcon, on); }
    // true: clip 0 looping, unless it plays already; false: back to the
    // first frame and stopped.
    void SetKORFlashAnim(bool on);
    // true: clip 0 looping, unless it plays already; false: stopped where
    // it is.
    void SetKORLoopAnim(bool on);
    // The line's text, fitted from the node's own size down to 12; its
    // backing plane shows for a text and hides for none.
    void SetTextTop(const Qv::Ucs2& text) { SetLine(m_CaptionTop, m_PlaneTop, text); }
    void SetTextMid(const Qv::Ucs2& text) { SetLine(m_CaptionMid, m_PlaneMid, text); }
    void SetTextBottom(const Qv::Ucs2& text) { SetLine(m_CaptionBottom, m_PlaneBottom, text); }
    void ShowEggs() { m_Eggs.Show(); }
    void HideEggs() { m_Eggs.Hide(); }
    // Egg 0 to 2: hatched shows its open egg and hides its closed one,
    // otherwise the reverse; other indices are ignored.
    void SetEggHatched(int egg, bool hatched);

    // A texture the owner keeps with the button; the button does not show it.
    cGUIQVTexture& GetTableTexture() { return m_TableTexture; }

    cGUIQVMovieNodeOwner m_StoreAnim;
    cGUIQVMovieNodeOwner m_CaptionTop;
    cGUIQVMovieNodeOwner m_CaptionMid;
    cGUIQVMovieNodeOwner m_CaptionBottom;
    cGUIQVMovieNodeOwner m_LockIcon;
    cGUIQVMovieNodeOwner m_UpdateIcon;
    cGUIQVMovieNodeOwner m_AdIcon;
    cGUIQVMovieNodeOwner m_FocusIcon;
    cGUIQVMovieNodeOwner m_FlashAnim;
    cGUIQVTexture m_TableTexture;
    cGUIQVMovieNodeOwner m_LoopAnim;
    cGUIQVMovieNodeOwner m_PlaneTop;
    cGUIQVMovieNodeOwner m_PlaneMid;
    cGUIQVMovieNodeOwner m_PlaneBottom;
    cGUIQVMovieNodeOwner m_Eggs;
    cGUIQVMovieNodeOwner m_EggOpen[EggCount];
    cGUIQVMovieNodeOwner m_EggClosed[EggCount];

private:
    void BindEgg(cGUIQVMovieNodeOwner& owner, const Qv::PureString& name);
    static void ShowOverlay(const cGUIQVMovieNodeOwner& node, bool on);
    static void SetLine(cGUIQVMovieNodeOwner& caption, cGUIQVMovieNodeOwner& plane, const Qv::Ucs2& text);
    // Plays clip 0 looping unless the anim plays already.
    static void Loop(const cGUIQVMovieNodeOwner& node);
};
