/*
 * Presents one reward in a popup and carries out its claim. SetParam chooses the reward and must
 * come before activation, because SetupReward derives both picture and text from m_Reward.
 * StartActivation plays the clips and fills the nodes; the claim button or a claiming code then
 * leads to Claim, which obtains a process. Update watches that process and closes the layer when
 * it has finished. A null m_ClaimProcess means that no grant is being waited for.
 */
#include "TOV_GUI/Layers/EggRewardLayerHandler.h"

#include "base/format.h"
#include "base/ucs2.h"
#include "render/bitmaprepository.h"

#include "GUI/Components/ComponentClips.h"
#include "GUI/GUI.h"
#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "table_info_holder.h"

RTI_DEFINE_CLASS(cKOREggRewardLayerHandler)

void cKOREggRewardLayerHandler::InitClass(cClassRTIBase* rti, cKOREggRewardLayerHandler* p)
{
    rti->AddParent<cBasicGUILayerHandler>(p);
}

namespace {

// Ties three places together: the button is created with this id, its events are matched against
// it, and Claim deactivates it by the same id.
constexpr int ClaimButtonId = 0;
constexpr float ClaimButtonDelay = 0.05f;
// The GUI codes that claim: the confirm button and code 2.
constexpr Qv::u32 ConfirmCode = 0;
constexpr Qv::u32 OtherClaimCode = 2;

} // namespace

// The returned literals have static storage, so the caller neither copies nor frees them. A new
// table reward needs a case here and a number equal to the table's context ID, since SetupReward
// looks the table up by it.
const char* cKOREggRewardLayerHandler::PictureOf(int reward)
{
    switch (reward) {
    case 1:
        return "table_icon_cinders.qvt";
    case 2:
        return "table_icon_kor.qvt";
    case 3:
        return "table_icon_hol.qvt";
    default:
        return "";
    }
}

void cKOREggRewardLayerHandler::CreateComponents(GUI::cGUIComponentGroup& group,
                                                 const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    Qv::SharedPointer<cGUIQVMovie> shared = movie;
    m_ClaimButton = new cMenuButtonComponent(&group, shared, Qv::PureString("Root.ClaimButton"), ClaimButtonId,
                                             ClaimButtonDelay, nullptr, true);
}

void cKOREggRewardLayerHandler::SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    m_InOutAnim.Set(movie, Qv::PureString("Root.InOutAnim"));
    m_LoopAnim.Set(movie, Qv::PureString("Root.LoopAnim"));
    m_Header.Set(movie, Qv::PureString("Root.Header"));
    m_RewardText.Set(movie, Qv::PureString("Root.RewardText"));
    m_RewardIcon.Set(movie, Qv::PureString("Root.RewardIcon"));
}

void cKOREggRewardLayerHandler::SetParam(int reward)
{
    m_Reward = reward;
    // The table played is the active table while its game runs and after.
    m_TableId = gActiveTableID;
    // Forgets a process left from an earlier claim; otherwise Update would close the layer for the
    // new reward when the old grant finished.
    m_ClaimProcess = PlatformLib::PPtr<PlatformLib::Process>();
    // Refreshes a popup that is already up. An inactive one is filled later by StartActivation.
    if (m_Layer && m_Layer->IsActive())
        SetupReward();
}

void cKOREggRewardLayerHandler::ResetIcon()
{
    // The node holds a pointer to m_RewardTexture, so it must go back to its default texture
    // before that texture is destroyed.
    if (cGUIQVPlaneNode* icon = m_RewardIcon.IsValid() ? m_RewardIcon.AsPlane() : nullptr)
        icon->SetDefaultTexture(false);
    m_RewardTexture.Destroy();
}

void cKOREggRewardLayerHandler::SetupReward()
{
    ResetIcon();
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    Qv::EmbeddedUcs2<TextCapacity>& text = m_Text;
    text.set(Qv::PureUcs2());
    const char* picture = PictureOf(m_Reward);
    // A picture name marks a table reward; without one the else branch announces tokens.
    if (*picture) {
        // The node gets the texture only after its upload. If creation fails, the icon keeps the
        // default set by ResetIcon and the text is still prepared.
        if (m_RewardTexture.Create(Qv::PureString(picture), true)) {
            Qv::bitmapRepository.updateBitmapManagers();
            m_RewardTexture.Upload();
            if (cGUIQVPlaneNode* icon = m_RewardIcon.IsValid() ? m_RewardIcon.AsPlane() : nullptr)
                icon->SetTexture(&m_RewardTexture);
        } else {
            GUI::log_gui.log_(Qv::LogWarning, "EggRewardLayer: the picture %n of reward %n cannot be loaded",
                              Qv::PureString(picture), Qv::fs32(m_Reward));
            m_RewardTexture.Destroy();
        }
        // The reward number doubles as context ID: reward 2 shows table_icon_kor.qvt and takes its
        // name from the table with ID 2. If the table or the parameter holder is missing, the text
        // node is left as it was.
        Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(m_Reward);
        if (!table || !holder)
            return;
        const Qv::Ucs2 name = table->GetName();
        text.format(holder->GetText(Qv::PureString("EGG_UNLOCK_TABLE")), Qv::fucs2(name));
    } else {
        const int tokens = cQGSOnlineConfigBase::Current().GetEggUnlockTokenRewardSize();
        // A configured amount below 1 writes no text; an amount of 3 puts 3 into the token
        // message.
        if (tokens < 1 || !holder)
            return;
        text.format(holder->GetText(Qv::PureString("EGG_UNLOCK_RESURRECTION_TOKEN")), Qv::fs32(tokens));
    }
    if (m_RewardText.IsValid())
        m_RewardText.SetScaleText(text.view(), -1.0f, TextMinimumSize);
}

void cKOREggRewardLayerHandler::StartActivation()
{
    // Clip 0 of this node brings the popup in and clip 1, played by Deactivate, takes it out.
    GUIComponentClips::Play(m_InOutAnim, 0);
    if (cGameGUIQVAnim* loop = GUIComponentClips::Player(m_LoopAnim, 0)) {
        loop->m_Iterator.setToAndApply(0.0f);
        loop->m_Start = 0.0f;
        // Length divided by rate gives the end of the loop: 60 at a rate of 30 ends at 2.0. A rate
        // of zero gives 0 and avoids the division.
        loop->m_End = loop->m_Animation->m_rate > 0.0f ? loop->m_Animation->m_length / loop->m_Animation->m_rate : 0.0f;
        loop->m_Reverse = false;
        loop->m_Loop = true;
        loop->m_Playing = true;
    }
    SetupReward();
    if (m_ClaimButton)
        m_ClaimButton->Select();
}

// Answers true once the clip is no longer playing; the time argument is not used, as the clip's
// own player is asked.
bool cKOREggRewardLayerHandler::OnActivate(float) { return !GUIComponentClips::IsPlaying(m_InOutAnim); }

// Turns a departure under way back into an arrival by switching from clip 1 to clip 0.
// InvertActivation is the mirror image, and without a player both do nothing.
void cKOREggRewardLayerHandler::InvertDeactivation()
{
    if (cGameGUIQVAnim* player = GUIComponentClips::Player(m_InOutAnim, 1))
        player->InvertClip(1, 0);
}

void cKOREggRewardLayerHandler::InvertActivation()
{
    if (cGameGUIQVAnim* player = GUIComponentClips::Player(m_InOutAnim, 1))
        player->InvertClip(0, 1);
}

void cKOREggRewardLayerHandler::Deactivate() { GUIComponentClips::Play(m_InOutAnim, 1); }

bool cKOREggRewardLayerHandler::OnDeactivate(float) { return !GUIComponentClips::IsPlaying(m_InOutAnim); }

void cKOREggRewardLayerHandler::Deactivated()
{
    // Unlike ResetIcon, this touches the node only while its movie is shown. The texture is
    // destroyed in either case, after the node has let go of it.
    if (m_RewardIcon.IsValid() && m_RewardIcon.GetMovie() && m_RewardIcon.GetMovie()->IsShown()) {
        if (cGUIQVPlaneNode* icon = m_RewardIcon.AsPlane())
            icon->SetDefaultTexture(false);
    }
    m_RewardTexture.Destroy();
}

bool cKOREggRewardLayerHandler::OnButtonEvent(GUI::sButtonEventData& event)
{
    // Only the press counts; a release of the same button is reported as not handled.
    if (event.m_Type != GUI::sButtonEventData::Pressed)
        return false;
    if (event.m_Button != ConfirmCode && event.m_Button != OtherClaimCode)
        return false;
    Claim();
    return true;
}

void cKOREggRewardLayerHandler::OnComponentEvent(int event, int id)
{
    if (event == cMenuButtonComponent::EventSelected && id == ClaimButtonId)
        Claim();
}

void cKOREggRewardLayerHandler::Claim()
{
    if (m_Layer)
        m_Layer->GetComponents().DeactivateComponent(ClaimButtonId, false);
    // A second claim while a grant runs answers null: the reference to the
    // running grant is dropped (the grant itself goes on) and the layer closes.
    m_ClaimProcess = EggUnlockProgressHandler().ClaimReward(m_TableId, m_Reward);
    // With no process there is nothing for Update to wait for, so the layer closes at once.
    if (!m_ClaimProcess)
        Close();
}

void cKOREggRewardLayerHandler::Update(float)
{
    if (m_ClaimProcess && m_ClaimProcess->GetState() == PlatformLib::eProcessState::Finished) {
        // Dropping the finished process before closing makes this branch run once per grant; the
        // next Update finds null and does not deactivate the layer again.
        m_ClaimProcess = PlatformLib::PPtr<PlatformLib::Process>();
        m_TableId = -1;
        Close();
    }
}

void cKOREggRewardLayerHandler::Close()
{
    if (m_Layer)
        m_Layer->Deactivate();
}
