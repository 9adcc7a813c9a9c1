/*
 * Draws and runs the offer tiles of a booster popup: a shared base, a watch-ad tile with a
 * countdown, a plain purchase tile and a ladder step that can be locked. SetupNodes binds the
 * movie nodes, Activate resets the tile and notes its colour, and Setup then fills in one offer.
 * That order matters, because Activate clears the offer index and Setup may grey the background.
 * Update moves a sliding tile and runs the ad countdown. A store price may come before or after
 * Activate, and Deactivated undoes what would spoil the tile's next use.
 */
#include "TOV_GUI/Screens/MEK/MEKOfferComponent.h"

#include <cmath>

#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "TOV_GUI/GUIHelpers.h"
#include "base/format.h"
#include "render/effectmaterial.h"
#include "scene/model.h"
#include "scene/space.h"

namespace MEKOffer {

using TOVGUIHelpers::TableText;

constexpr Qv::s64 kSecondsPerHour = 3600;

bool RealIsSynchronised() { return PlatformLib::GameServerTime::Get()->IsSynchronised(); }
PlatformLib::DateTime RealUTCNow() { return PlatformLib::GameServerTime::Get()->GetUTCTime(true); }

const cMEKAdOfferComponent::sClock kRealClock = {&RealIsSynchronised, &RealUTCNow};
// One clock serves every ad tile, so changing it through SetClock affects tiles that already
// exist.
const cMEKAdOfferComponent::sClock* gClock = &kRealClock;

// The first unit of a UTF-16 pair lies in D800 to DBFF; CutPrice uses this to notice that its cut
// falls inside a pair.
bool IsHighSurrogate(Qv::u16 unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

} // namespace MEKOffer

// ---------------------------------------------------------------------------
// cMEKOfferComponent

RTI_DEFINE_ABSTRACT_CLASS(cMEKOfferComponent)
void cMEKOfferComponent::InitClass(cClassRTIBase* rti, cMEKOfferComponent* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

cMEKOfferComponent::cMEKOfferComponent() { m_Flags |= FlagOfferEnabled; }

cMEKOfferComponent::cMEKOfferComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                       const Qv::PureString& path, int id)
    : cGUIButtonComponent(group, movie, path, id)
{
    m_Flags |= FlagOfferEnabled;
}

cMEKOfferComponent::~cMEKOfferComponent() = default;

void cMEKOfferComponent::SetupNodes()
{
    BindChild(m_Area, "Area");
    BindChild(m_AnimNode, "Anim");
    // Only the root and "Area" are required. A tile without "Anim" still works, as SwitchClip then
    // does nothing.
    m_Usable = m_Owner.IsValid() && RequireNode(m_Area, "Area");
    // Hidden until the popup gives the tile an offer; the node keeps its own
    // visibility when the window around it is shown.
    HideRootAndKeepOwnVisibility();
}

void cMEKOfferComponent::Activate()
{
    // A repeated call must not get past this point: it would wipe the offer index that Setup
    // stored and drop a running slide.
    if (IsActive())
        return;
    m_LayoutProgress = 0.0f;
    m_Activated = 1;
    m_LayoutAnimating = 0;
    m_OfferIndex = -1;
    m_Owner.Show();
    // Clearing the remembered state first gets ShowTexts(true) past its early return, so the text
    // nodes are really switched on whatever the last use left behind.
    m_TextsShown = false;
    ShowTexts(true);
    m_TouchNode.Activate();
    m_Flags |= Qv::u32(FlagActive) | Qv::u32(FlagOfferEnabled);
}

void cMEKOfferComponent::Update(float dt)
{
    if (!m_LayoutAnimating)
        return;
    // Progress runs from 0 to 1, so a slide lasts 1 / SlideSpeed in the unit of dt, however far
    // the tile has to go.
    m_LayoutProgress += SlideSpeed * dt;
    UpdateLayoutAnim();
}

// Places the tile between its start and target pose by the current progress. Progress is clamped
// before the blend, so the last step uses exactly 1 and lands on the target instead of
// overshooting. The slide also ends when the root is no model and nothing can be moved.
void cMEKOfferComponent::UpdateLayoutAnim()
{
    if (m_LayoutProgress >= 1.0f) {
        m_LayoutProgress = 1.0f;
        m_LayoutAnimating = 0;
    }
    cGUIQVMovieNode* root = m_Owner.GetNode();
    if (!root || root->GetType() != eGUIMovieNode_Model)
        return;
    Qv::Matrix_float pose;
    pose.loadInterpolated_acute(m_StartPose, m_TargetPose, m_LayoutProgress);
    auto* model = static_cast<cGUIQVModelNode*>(root);
    model->SetOffsetMatrix(pose);
    model->ValidateWorldMatrix();
}

// Takes the place the layout assigns. At rest the base class applies it at once; during a layout
// animation it becomes the target, and Update carries the tile there from its present offset. A
// call in mid-slide starts again from where the tile stands, with progress back at 0.
void cMEKOfferComponent::SetLayoutPosition(Qv::Fp::Space* space, const Qv::Matrix_float& matrix)
{
    cGUIQVMovieNode* root = m_Owner.GetNode();
    if (!m_LayoutAnimating || !root || root->GetType() != eGUIMovieNode_Model || !space) {
        cGUIButtonComponent::SetLayoutPosition(space, matrix);
        return;
    }
    auto* model = static_cast<cGUIQVModelNode*>(root);
    // The start and target offsets have to be measured in the same space, so the new one is set
    // before the slide begins. The old offset keeps its numbers and is now read relative to this
    // space.
    model->m_PosDummy = space;
    model->InvalidateWorldMatrix();
    m_StartPose = model->GetOffsetMatrix();
    m_TargetPose = matrix;
    m_LayoutProgress = 0.0f;
}

// Puts the tile at a world pose by turning it into an offset from its position dummy. With the
// dummy at x = 100 and no turn or scale, a world x of 130 gives an offset of 30. Without a dummy
// the world pose is the offset.
void cMEKOfferComponent::MoveTo(const Qv::Matrix_float& world)
{
    cGUIQVMovieNode* root = m_Owner.GetNode();
    if (!root || root->GetType() != eGUIMovieNode_Model)
        return;
    auto* model = static_cast<cGUIQVModelNode*>(root);
    Qv::Matrix_float parent = Qv::Matrix_float::identity;
    if (Qv::Fp::Space* space = model->GetPositionDummy())
        parent = space->getWorldMatrix();
    Qv::Matrix_float inverse;
    parent.getInverse(inverse);
    Qv::Matrix_float offset;
    Qv::multiply(&offset, &inverse, &world);
    model->SetOffsetMatrix(offset);
    model->ValidateWorldMatrix();
    // A running slide has to start from the new place; with the old start pose the next Update
    // would pull the tile back. Target and progress stay as they are.
    if (m_LayoutAnimating)
        m_StartPose = offset;
}

// Only takes the tile out of the active state. Its node stays visible and its touch node is left
// alone until Deactivated does the full clean-up.
void cMEKOfferComponent::Deactivate()
{
    if (IsActive())
        m_Flags &= ~(FlagActive | FlagProcessing);
}

void cMEKOfferComponent::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused);
    // Greying belongs to the offer, not to the tile, so the flag is set again for the next offer.
    m_Flags |= FlagOfferEnabled;
    m_TouchNode.Deactivate();
    if (IsMovieShown())
        m_Owner.Hide();
    // Derived classes test m_Activated to decide whether to restore their colour, so they must do
    // that before calling this method.
    m_Activated = 0;
    m_LayoutAnimating = 0;
}

// A greyed tile returns false here, before the button code sees the event, so it can't be pressed
// even if an event still reaches it.
bool cMEKOfferComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    return IsOfferEnabled() && cGUIButtonComponent::OnButtonEvent(event);
}

// Goes from one clip to another only if both exist in the animation. With either missing the tile
// keeps its look, while the callers' focus flag changes all the same.
void cMEKOfferComponent::SwitchClip(const char* from, const char* to)
{
    cGameGUIQVAnim* anim = m_AnimNode.IsValid() ? m_AnimNode.AsAnim() : nullptr;
    const int a = TOVGUIHelpers::FindClip(anim, from);
    const int b = TOVGUIHelpers::FindClip(anim, to);
    if (anim && a >= 0 && b >= 0)
        anim->InvertClip(a, b);
}

void cMEKOfferComponent::OnFocused()
{
    // A second focus event in a row must not start the clip change again.
    if (IsFocused())
        return;
    m_Flags |= FlagFocused;
    SwitchClip("default", "select");
}

void cMEKOfferComponent::OnFocusLost()
{
    if (!IsFocused())
        return;
    m_Flags &= ~FlagFocused;
    SwitchClip("select", "default");
}

void cMEKOfferComponent::UpdateClipArea(const cGUIQVMovieNodeOwner& clip)
{
    if (!IsMovieShown() || !clip.IsValid())
        return;
    m_Owner.SetWorldBorder(clip, 0);
    // The text effect draws its boxes whole: a tile's texts show while the
    // whole tile stands inside the area, and not while it slides in from
    // beside it.
    const cGUIQVMovieNode* node = clip.GetNode();
    Qv::Fp::Model* model = m_Owner.AsModel();
    if (node->GetType() != eGUIMovieNode_ClipArea || !model)
        return;
    const auto* area = static_cast<const cGUIQVClipAreaNode*>(node);
    // The border points are searched for the smallest and largest x, so their order doesn't
    // matter.
    float left = area->GetWorldBorderPoint(0).x;
    float right = left;
    for (int i = 1; i < cGUIQVClipAreaNode::ePointCount; ++i) {
        const float x = area->GetWorldBorderPoint(i).x;
        left = x < left ? x : left;
        right = x > right ? x : right;
    }
    const Qv::Matrix_float& world = model->getRoot()->getWorldMatrix();
    // The length of the matrix's first axis is the tile's horizontal scale in the world, and it
    // holds even if the tile is turned. A width of 200 at scale 0.5 gives a half width of 50.
    const float scale = std::sqrt(world.m[0] * world.m[0] + world.m[1] * world.m[1] + world.m[2] * world.m[2]);
    const float half = 0.5f * GetWidth() * scale;
    // A hundredth of slack for the layout's rounding.
    constexpr float slack = 0.01f;
    // The tile's origin is taken as its middle. At x = 300 with half width 50 it spans 250 to 350;
    // an area from 0 to 340 hides its texts, one from 0 to 350 shows them. Only x is compared, so
    // leaving the area at the top or bottom doesn't hide them.
    ShowTexts(world.m[12] - half >= left - slack && world.m[12] + half <= right + slack);
}

// Switches the text nodes directly below the root; texts nested deeper are not touched. The
// remembered state keeps UpdateClipArea from walking the children when nothing has changed.
void cMEKOfferComponent::ShowTexts(bool shown)
{
    if (shown == m_TextsShown)
        return;
    m_TextsShown = shown;
    cGUIQVMovieNode* root = m_Owner.GetNode();
    if (!root)
        return;
    for (Qv::s32 i = 0; i < root->GetChildCount(); ++i)
        if (cGUIQVMovieNode* child = root->GetChild(i); child->GetType() == eGUIMovieNode_Text)
            child->SetVisibility(shown);
}

void cMEKOfferComponent::SetSaturation(const cGUIQVMovieNodeOwner& node, float value)
{
    Qv::Material* material = nullptr;
    Qv::EffectMaterial::Parameter* parameter = TOVGUIHelpers::ShownEffectParameter(node, "textureSaturation", &material);
    if (!parameter)
        return;
    parameter->setFloatAt(0, value);
    // The parameter was changed behind the material's back, so its instance hash has to be marked
    // as out of date. WriteColor does the same.
    material->m_flags |= Qv::Material::flagInstanceHashStale;
}

// Without a "color" parameter rgb keeps its former values, so callers must not take the call as
// proof that a colour was read. Only three components are read and written; a fourth one stays as
// it is.
void cMEKOfferComponent::ReadColor(const cGUIQVMovieNodeOwner& node, float* rgb)
{
    Qv::Material* material = nullptr;
    if (Qv::EffectMaterial::Parameter* parameter = TOVGUIHelpers::ShownEffectParameter(node, "color", &material))
        for (int i = 0; i < 3; ++i)
            rgb[i] = parameter->floatAt(i);
}

void cMEKOfferComponent::WriteColor(const cGUIQVMovieNodeOwner& node, const float* rgb)
{
    Qv::Material* material = nullptr;
    Qv::EffectMaterial::Parameter* parameter = TOVGUIHelpers::ShownEffectParameter(node, "color", &material);
    if (!parameter)
        return;
    for (int i = 0; i < 3; ++i)
        parameter->setFloatAt(i, rgb[i]);
    material->m_flags |= Qv::Material::flagInstanceHashStale;
}

// Keeps the enabled flag, the touch node and the look in step. A greyed tile gets a white
// background colour and saturation 0; enabling brings back the given colour and saturation 1. That
// colour must have been read before the first greying, since afterwards the material holds only
// white.
void cMEKOfferComponent::ShowEnabled(bool enabled, const cGUIQVMovieNodeOwner& bg, const cGUIQVMovieNodeOwner& icon,
                                     const cGUIQVMovieNodeOwner& numBG, const float* color)
{
    static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
    if (enabled) {
        m_Flags |= FlagOfferEnabled;
        m_TouchNode.Activate();
    } else {
        m_Flags &= ~FlagOfferEnabled;
        m_TouchNode.Deactivate();
    }
    WriteColor(bg, enabled ? color : kWhite);
    const float saturation = enabled ? 1.0f : 0.0f;
    SetSaturation(bg, saturation);
    SetSaturation(icon, saturation);
    SetSaturation(numBG, saturation);
}

bool cMEKOfferComponent::IsMovieShown() const { return m_Owner.GetMovie() && m_Owner.GetMovie()->IsShown(); }

// Builds a text key from the booster's code and a suffix: code "abc" with "_FREE_NAME" gives
// "ABC_FREE_NAME". Without a booster handler the key is the suffix alone.
void cMEKOfferComponent::BoosterKey(int boosterIndex, const char* suffix, Qv::EmbeddedString<KeyCapacity>& key)
{
    cMEKBoosterHandler* handler = cMEKBoosterHandler::Get();
    const Qv::PureString code = handler ? handler->GetBoosterCode(boosterIndex) : Qv::PureString();
    key.format(Qv::PureString("%n%n"), code, Qv::PureString(suffix));
    // Only the letters of the code change case: the suffix is in capitals.
    char* chars = key.buffer();
    // The loop runs over the whole key, so a suffix with small letters would be changed too. Only
    // a to z are converted; digits and underscores stay.
    for (Qv::s32 i = 0; i < key.length(); ++i)
        if (chars[i] >= 'a' && chars[i] <= 'z')
            chars[i] = char(chars[i] - 'a' + 'A');
}

// Limits a price to PriceCapacity UTF-16 units. If the last unit kept is the first half of a pair,
// it goes as well and the result is one unit shorter. A price that fits is taken whole.
void cMEKOfferComponent::CutPrice(const Qv::PureUcs2& text, Qv::EmbeddedUcs2<PriceCapacity>& out)
{
    Qv::s32 length = text.length();
    if (length > PriceCapacity) {
        length = PriceCapacity;
        // A surrogate pair split by the cut would leave half a character.
        if (MEKOffer::IsHighSurrogate(text.units()[length - 1]))
            --length;
    }
    out.set(Qv::PureUcs2(text.units(), length));
}

void cMEKOfferComponent::ShowText(const cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    if (node.IsValid() && node.AsTextNode())
        const_cast<cGUIQVMovieNodeOwner&>(node).SetScaleText(text, -1.0f, MinimumFontSize);
}

// Only looks the title up and stores it in m_TitleText; the caller still has to pass that to
// ShowText. Without withCode the key is used as given and boosterIndex is ignored.
void cMEKOfferComponent::ShowTitle(const Qv::PureString& key, bool withCode, int boosterIndex)
{
    if (withCode)
        BoosterKey(boosterIndex, key.chars(), m_TitleKey);
    else
        m_TitleKey.format(Qv::PureString("%n"), key);
    m_TitleText.set(MEKOffer::TableText(m_TitleKey.view()));
}

// Like ShowTitle, this fills the buffer only and leaves the node to the caller.
void cMEKOfferComponent::ShowNum(int count) { m_NumText.format(Qv::PureString("%n"), Qv::fs32(count)); }

// ---------------------------------------------------------------------------
// cMEKAdOfferComponent

RTI_DEFINE_CLASS(cMEKAdOfferComponent)
void cMEKAdOfferComponent::InitClass(cClassRTIBase* rti, cMEKAdOfferComponent* p)
{
    rti->AddParent<cMEKOfferComponent>(p);
}

// Null brings back the real clock. Only the pointer is kept, so a clock given here must outlive
// its use.
void cMEKAdOfferComponent::SetClock(const sClock* clock) { MEKOffer::gClock = clock ? clock : &MEKOffer::kRealClock; }

cMEKAdOfferComponent::cMEKAdOfferComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                           const Qv::PureString& path, int id)
    : cMEKOfferComponent(group, movie, path, id)
{
}

cMEKAdOfferComponent::~cMEKAdOfferComponent() = default;

void cMEKAdOfferComponent::SetupNodes()
{
    cMEKOfferComponent::SetupNodes();
    BindChild(m_Title, "Title");
    BindChild(m_Timer, "TimerText");
    BindChild(m_BG, "BG");
    BindChild(m_Icon, "Icon");
    BindChild(m_NumBG, "NumBG");
    BindChild(m_Num, "Num");
}

void cMEKAdOfferComponent::Setup(int boosterIndex, const tOffer& offer, int offerIndex)
{
    m_OfferIndex = offerIndex;
    m_AvailableFrom = offer.m_AvailableFrom;
    m_RewardCount = offer.m_Amount;
    ShowNum(m_RewardCount);
    ShowText(m_Num, m_NumText.view());
    ShowTitle(Qv::PureString("_FREE_NAME"), true, boosterIndex);
    ShowText(m_Title, m_TitleText.view());
    // Activate has already set the enabled flag, so without force an offer that is available now
    // would skip Enable and lack its "WATCH_AD" text.
    UpdateTimer(true);
}

void cMEKAdOfferComponent::Activate()
{
    if (IsActive())
        return;
    cMEKOfferComponent::Activate();
    m_ShownSeconds = NoSecondsShown;
    // The colour has to be read here, before Setup can grey the background and overwrite it with
    // white.
    ReadColor(m_BG, m_Color);
}

void cMEKAdOfferComponent::Update(float dt)
{
    cMEKOfferComponent::Update(dt);
    UpdateTimer(false);
}

// Decides from the server's clock whether the ad can be watched. While the clock isn't
// synchronised the tile is greyed and shows question marks; a later Update picks up the real
// state. Without force the look changes only when the tile passes between locked and open, so the
// materials aren't rewritten at each Update.
void cMEKAdOfferComponent::UpdateTimer(bool force)
{
    if (!MEKOffer::gClock->IsSynchronised()) {
        UpdateTimerText(-1);
        if (force || IsOfferEnabled())
            Disable();
        return;
    }
    // The availability stamp is written in local time taken from the
    // server's clock, so now is measured the same way.
    const PlatformLib::DateTime now = MEKOffer::gClock->UTCNow().ToLocalTime();
    const double left = Qv::BigTime(m_AvailableFrom.getValue() - now.ToQvTime().getValue()).toDoubleSeconds();
    m_RemainingSeconds = PlatformLib::DateTimeSpan::_Round(left);
    // The rounded count decides: at 1 the tile is still locked and shows 00:00:01, at 0 or below
    // it opens.
    if (m_RemainingSeconds >= 1) {
        UpdateTimerText(m_RemainingSeconds);
        if (force || IsOfferEnabled())
            Disable();
    } else if (force || !IsOfferEnabled()) {
        Enable();
    }
}

// Shows the time left as hours, minutes and seconds, or question marks for a negative value. For
// 3725 seconds: 3725 / 3600 is 1 hour, the remaining 125 give 2 minutes, and 3725 % 60 is 5, so
// the text is 01:02:05.
void cMEKAdOfferComponent::UpdateTimerText(Qv::s64 seconds)
{
    // The text node refits its text when it changes: once a second.
    if (seconds == m_ShownSeconds)
        return;
    m_ShownSeconds = seconds;
    if (seconds < 0) {
        static const Qv::u16 kUnknown[] = {'?', '?', ':', '?', '?', ':', '?', '?'};
        m_TimerText.set(Qv::PureUcs2(kUnknown, 8));
    } else {
        Qv::s64 hours = seconds / MEKOffer::kSecondsPerHour;
        // Only the hours stop at MaxHours; minutes and seconds go on counting, so a very long wait
        // still shows a running clock.
        if (hours > MaxHours)
            hours = MaxHours;
        const Qv::s64 minutes = (seconds % MEKOffer::kSecondsPerHour) / 60;
        m_TimerText.format(Qv::PureString("%n:%n:%n"), Qv::fs32(Qv::s32(hours), 2, Qv::FormatPad::zero),
                           Qv::fs32(Qv::s32(minutes), 2, Qv::FormatPad::zero),
                           Qv::fs32(Qv::s32(seconds % 60), 2, Qv::FormatPad::zero));
    }
    ShowText(m_Timer, m_TimerText.view());
}

void cMEKAdOfferComponent::Enable()
{
    ShowEnabled(true, m_BG, m_Icon, m_NumBG, m_Color);
    // The node now holds "WATCH_AD". Forgetting the last count makes sure that a countdown that
    // returns with the same number is written again.
    m_ShownSeconds = NoSecondsShown;
    m_TimerText.set(MEKOffer::TableText(Qv::PureString("WATCH_AD")));
    ShowText(m_Timer, m_TimerText.view());
}

// Changes the look only; the text comes from UpdateTimerText, which UpdateTimer calls first.
void cMEKAdOfferComponent::Disable() { ShowEnabled(false, m_BG, m_Icon, m_NumBG, m_Color); }

void cMEKAdOfferComponent::Deactivated()
{
    // A greyed background is white now, and the next Activate would read that as the tile's own
    // colour. m_Activated shows that m_Color was read in this use.
    if (m_Activated && IsMovieShown())
        WriteColor(m_BG, m_Color);
    cMEKOfferComponent::Deactivated();
}

// ---------------------------------------------------------------------------
// cMEKPurchaseOfferComponent

RTI_DEFINE_CLASS(cMEKPurchaseOfferComponent)
void cMEKPurchaseOfferComponent::InitClass(cClassRTIBase* rti, cMEKPurchaseOfferComponent* p)
{
    rti->AddParent<cMEKOfferComponent>(p);
}

cMEKPurchaseOfferComponent::cMEKPurchaseOfferComponent(GUI::cGUIComponentGroup* group,
                                                       const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                       const Qv::PureString& path, int id)
    : cMEKOfferComponent(group, movie, path, id)
{
}

cMEKPurchaseOfferComponent::~cMEKPurchaseOfferComponent() = default;

void cMEKPurchaseOfferComponent::SetupNodes()
{
    cMEKOfferComponent::SetupNodes();
    BindChild(m_Title, "Title");
    BindChild(m_Num, "Num");
    BindChild(m_Price, "PriceText");
    BindChild(m_Icon, "Icon");
}

// This tile has no locked state, so it relies on Activate for the enabled flag and leaves the
// colours alone.
void cMEKPurchaseOfferComponent::Setup(int boosterIndex, const tOffer& offer, int offerIndex)
{
    ShowTitle(Qv::PureString("_NORMAL_NAME"), true, boosterIndex);
    ShowText(m_Title, m_TitleText.view());
    ShowNum(offer.m_PackSize);
    ShowText(m_Num, m_NumText.view());
    m_OfferIndex = offerIndex;
}

void cMEKPurchaseOfferComponent::Activate()
{
    if (IsActive())
        return;
    cMEKOfferComponent::Activate();
    // The price may have arrived before the tile was activated. If not, "BUY" stands in, but only
    // in m_ShownPrice: m_PriceText stays empty until the store answers.
    if (m_PriceText.isEmpty())
        CutPrice(MEKOffer::TableText(Qv::PureString("BUY")), m_ShownPrice);
    else
        m_ShownPrice.set(m_PriceText.view());
    ShowText(m_Price, m_ShownPrice.view());
}

// Keeps the store's price in either case and shows it at once only while the movie is shown.
// Otherwise Activate puts it on the tile later.
void cMEKPurchaseOfferComponent::SetSKUInfo(const cQPGetPriceOfSKUProcess& lookup)
{
    CutPrice(lookup.GetFormattedPrice(), m_PriceText);
    if (IsMovieShown()) {
        m_ShownPrice.set(m_PriceText.view());
        ShowText(m_Price, m_ShownPrice.view());
    }
}

void cMEKPurchaseOfferComponent::Deactivated()
{
    cMEKOfferComponent::Deactivated();
    // The next offer in this tile may have another price, so it must start from "BUY" or from its
    // own lookup.
    m_PriceText.setLength(0);
}

// ---------------------------------------------------------------------------
// cMEKIncrementalPurchaseOfferComponent

RTI_DEFINE_CLASS(cMEKIncrementalPurchaseOfferComponent)
void cMEKIncrementalPurchaseOfferComponent::InitClass(cClassRTIBase* rti, cMEKIncrementalPurchaseOfferComponent* p)
{
    rti->AddParent<cMEKOfferComponent>(p);
}

cMEKIncrementalPurchaseOfferComponent::cMEKIncrementalPurchaseOfferComponent(
    GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path, int id)
    : cMEKOfferComponent(group, movie, path, id)
{
}

cMEKIncrementalPurchaseOfferComponent::~cMEKIncrementalPurchaseOfferComponent() = default;

void cMEKIncrementalPurchaseOfferComponent::SetupNodes()
{
    cMEKOfferComponent::SetupNodes();
    BindChild(m_Title, "Title");
    BindChild(m_BG, "BG");
    BindChild(m_Icon, "Icon");
    BindChild(m_NumBG, "NumBG");
    BindChild(m_Num, "Num");
    BindChild(m_Price, "PriceText");
}

// An m_Amount other than 0 makes this a step that can be bought now. With 0 the tile is greyed and
// carries a general title without the booster's code. Calling Setup again with an amount opens a
// locked tile, and Enable restores the colour saved by Activate.
void cMEKIncrementalPurchaseOfferComponent::Setup(int boosterIndex, const tOffer& offer, int offerIndex)
{
    m_OfferIndex = offerIndex;
    ShowNum(offer.m_PackSize);
    ShowText(m_Num, m_NumText.view());
    if (offer.m_Amount != 0) {
        ShowTitle(Qv::PureString("_NORMAL_NAME"), true, boosterIndex);
        ShowText(m_Title, m_TitleText.view());
        Enable();
    } else {
        ShowTitle(Qv::PureString("BUYIN_NEXT_NAME"), false, boosterIndex);
        ShowText(m_Title, m_TitleText.view());
        Disable();
    }
}

void cMEKIncrementalPurchaseOfferComponent::Activate()
{
    if (IsActive())
        return;
    cMEKOfferComponent::Activate();
    // Must come before Setup, whose Disable would replace the colour with white.
    ReadColor(m_BG, m_Color);
    if (m_PriceText.isEmpty())
        CutPrice(MEKOffer::TableText(Qv::PureString("BUY")), m_ShownPrice);
    else
        m_ShownPrice.set(m_PriceText.view());
    ShowText(m_Price, m_ShownPrice.view());
}

void cMEKIncrementalPurchaseOfferComponent::Enable() { ShowEnabled(true, m_BG, m_Icon, m_NumBG, m_Color); }

void cMEKIncrementalPurchaseOfferComponent::Disable() { ShowEnabled(false, m_BG, m_Icon, m_NumBG, m_Color); }

void cMEKIncrementalPurchaseOfferComponent::SetSKUInfo(const cQPGetPriceOfSKUProcess& lookup)
{
    CutPrice(lookup.GetFormattedPrice(), m_PriceText);
    if (IsMovieShown()) {
        m_ShownPrice.set(m_PriceText.view());
        ShowText(m_Price, m_ShownPrice.view());
    }
}

// The colour is restored first because the base call clears m_Activated and hides the root.
// Dropping the price keeps it from showing up on the next step.
void cMEKIncrementalPurchaseOfferComponent::Deactivated()
{
    if (m_Activated && IsMovieShown())
        WriteColor(m_BG, m_Color);
    cMEKOfferComponent::Deactivated();
    m_PriceText.setLength(0);
}
