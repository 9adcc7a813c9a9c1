#pragma once
// cKOREggRewardLayerHandler: the behaviour of the basic movie layer
// "EggRewardLayer" that announces the reward of a table's completed unlock
// progress after a game: a table that becomes unlocked (context id 1 to 3:
// its picture and "EGG_UNLOCK_TABLE" with its name) or, once every table is
// unlocked, buy-in tokens (-50: "EGG_UNLOCK_RESURRECTION_TOKEN" with their
// number). The claim button, or a press of the confirm button (code 0) or
// code 2, claims the reward; the layer closes once the claim is carried
// out (a token grant: when its process has finished).
//
// Movie nodes: "Root.InOutAnim" (clip 0 opens, clip 1 closes),
// "Root.LoopAnim" (looped while shown), "Root.Header", "Root.RewardText",
// "Root.RewardIcon" (a plane) and the menu button "Root.ClaimButton".
#include "base/qvtypes.h"
#include "base/ucs2.h"

#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"

class cMenuButtonComponent;

class cKOREggRewardLayerHandler : public cBasicGUILayerHandler {
    RTI_DECLARE_CLASS(cKOREggRewardLayerHandler)
public:
    static constexpr int TokenReward = -50;
    static constexpr int TextCapacity = 1024;
    static constexpr float TextMinimumSize = 12.0f;

    cKOREggRewardLayerHandler() = default;
    ~cKOREggRewardLayerHandler() override = default;

    void CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void Destroy() override {}
    // The reward to show; a layer already showing shows it at once.
    void SetParam(int reward) override;
    void StartActivation() override;
    void InvertDeactivation() override;
    bool OnActivate(float) override;
    void Update(float dt) override;
    void Deactivate() override;
    bool OnDeactivate(float) override;
    void InvertActivation() override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnComponentEvent(int event, int id) override;

    // Shows the reward: the picture and the text.
    void SetupReward();
    // Claims the reward (the button goes away).
    void Claim();
    // The picture of a table reward ("" for any other).
    static const char* PictureOf(int reward);

    int GetReward() const { return m_Reward; }
    int GetTableId() const { return m_TableId; }
    PlatformLib::Process* GetClaimProcess() const { return m_ClaimProcess.Get(); }
    cMenuButtonComponent* GetClaimButton() const { return m_ClaimButton; }
    const cGUIQVTexture& GetRewardTexture() const { return m_RewardTexture; }
    // The reward text last set (empty when none was).
    Qv::PureUcs2 GetRewardText() const { return m_Text.view(); }

    cGUIQVMovieNodeOwner m_InOutAnim;
    cGUIQVMovieNodeOwner m_LoopAnim;
    cGUIQVMovieNodeOwner m_Header;
    cGUIQVMovieNodeOwner m_RewardText;
    cGUIQVMovieNodeOwner m_RewardIcon;
    cGUIQVTexture m_RewardTexture;
    cMenuButtonComponent* m_ClaimButton = nullptr;
    int m_Reward = -1;
    int m_TableId = -1;
    PlatformLib::PPtr<PlatformLib::Process> m_ClaimProcess;
    Qv::EmbeddedUcs2<TextCapacity> m_Text;

private:
    void ResetIcon();
    void Close();
};
