#pragma once
// cSkinOnlyScreen: the pause layer's screen without buttons, which shows the
// skin and a loading tip that changes every 480 frames. The five tips are
// shuffled at each activation and each shows once before any repeats; a tip
// is word-wrapped in the upper field's box, its first line in the upper
// field ("Root.Panel.UpperTip"), its second (if any) in the lower one
// ("Root.Panel.LowerTip"). A key missing from the string table shows its
// own name.
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "base/embeddedstring.h"

class cDynamicTextComponent;

class cSkinOnlyScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cSkinOnlyScreen)
public:
    static constexpr int TipCount = 5;
    static constexpr int TipFrames = 480;
    enum { LowerTipId = 0, UpperTipId = 1 };

    cSkinOnlyScreen() = default;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void SetNextTip();

    int GetTipListCount() const { return m_Count; }
    Qv::PureString GetTip(int index) const { return m_Tips[index].view(); }
    int GetNextTip() const { return m_Next; }
    int GetCountdown() const { return m_Countdown; }
    cDynamicTextComponent* GetUpper() const { return m_Upper; }
    cDynamicTextComponent* GetLower() const { return m_Lower; }

    // The first line of a wrapped text and the rest of its second line (empty
    // when it fits one line).
    void SplitTip(const Qv::PureUcs2& text, Qv::Ucs2& first, Qv::Ucs2& second) const;

private:
    Qv::EmbeddedString<32> m_Tips[TipCount];
    int m_Count = 0;
    int m_Next = 0;
    int m_Countdown = 0;
    cDynamicTextComponent* m_Upper = nullptr;
    cDynamicTextComponent* m_Lower = nullptr;
};
