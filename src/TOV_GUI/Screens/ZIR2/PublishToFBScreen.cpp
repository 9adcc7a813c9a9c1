/*
 * Lets the player preview a score story, add a message and publish both, driven by a small state
 * machine. A fresh activation starts the preparing process, or goes straight to ready when an
 * earlier one has succeeded. OnUpdate polls the process of the current state and returns to ready
 * when it ends; a failed preparation instead leaves the screen. Touches and key presses meet in
 * OnClicked, which acts in the ready state alone, so editing and publishing cannot overlap. Two
 * versions of the story are kept: one for the preview, one for the post.
 */
#include "TOV_GUI/Screens/ZIR2/PublishToFBScreen.h"

#include <climits>

#include "base/format.h"
#include "base/random.h"
#include "base/syserror.h"

#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "net.h"
#include "scene/animation.h"
#include "score_text.h"
#include "string_table.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace {

// Shared by all instances of the screen. While it is null, the edit action starts no process and
// the next OnUpdate returns to ready.
cPublishToFBScreen::KeyboardFactory s_KeyboardFactory = nullptr;

const char* const kMessagePath = "Root.Panel.MsgText";
const char* const kStoryPath = "Root.Panel.StoryText";
const char* const kAnimPath = "Root.Anim";
constexpr int kClipIn = 0;
constexpr int kClipOut = 1;
// One variant per 1,024 of the draw.
constexpr int kVariantSpan = 1024;

// The buttons by position: code and label key.
struct sButtonDef {
    int m_Code;
    const char* m_Key;
    bool m_Shown;
};
// The order gives the position, and so the node each button is bound to. The shown flag decides
// only about the button on the screen: OnButtonEvent goes through the whole table, so the code of
// a button put away still works from a key.
const sButtonDef kButtons[cPublishToFBScreen::ButtonCount] = {
    {cPublishToFBScreen::ButtonPublish, "PUBLISH", true},
    {cPublishToFBScreen::ButtonEdit, "EDIT_TEXT_MSG", false},
    {cPublishToFBScreen::ButtonCancel, "MBCANCEL", true},
};

// The text of a key; a key the string table lacks shows as its own name.
Qv::Ucs2 Localized(const Qv::PureString& key)
{
    const StringTable* table = StringTable::sInstance;
    const Qv::s32 index = table ? table->getIndex(key) : -1;
    if (index >= 0)
        return Qv::Ucs2(table->getData(index));
    Qv::Ucs2 text;
    text.format(Qv::PureString("%n"), key);
    return text;
}

// The text cut at a capacity.
Qv::PureUcs2 Cut(const Qv::PureUcs2& text, int capacity)
{
    return Qv::PureUcs2(text.units(), text.length() < capacity ? text.length() : capacity);
}

// The name the remote data gives the poster, or empty: UTF-8 decoded up to
// the first sequence that is not UTF-8, cut at the name's capacity.
Qv::Ucs2 RemoteActor()
{
    const Qv::String& actor = gVOZHandler.m_Config.FacebookActor;
    Qv::Ucs2 name;
    if (actor.length() <= 0)
        return name;
    Qv::u16 units[cPublishToFBScreen::PlayerNameCapacity];
    const Qv::s32 count =
        Qv::Private::decodeUtf8Into(units, cPublishToFBScreen::PlayerNameCapacity, actor.chars(), actor.length());
    name.set(units, count);
    return name;
}

// The format of a post key's text: the parameters are printed as they are.
Qv::Ucs2 FormatPost(const Qv::PureUcs2& pattern, const Qv::PureUcs2& name, const Qv::PureUcs2& score,
                    const Qv::PureUcs2* table)
{
    // The buffer bounds the finished text at TextCapacity units, however long the pattern and
    // names are.
    Qv::EmbeddedUcs2<cPublishToFBScreen::TextCapacity> text;
    if (table)
        text.format(pattern, name, score, *table);
    else
        text.format(pattern, name, score);
    return Qv::Ucs2(text.view());
}

} // namespace

RTI_DEFINE_CLASS(cPublishToFBScreen)
void cPublishToFBScreen::InitClass(cClassRTIBase* rti, cPublishToFBScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
}

void cPublishToFBScreen::SetKeyboardFactory(KeyboardFactory factory) { s_KeyboardFactory = factory; }
cPublishToFBScreen::KeyboardFactory cPublishToFBScreen::GetKeyboardFactory() { return s_KeyboardFactory; }

// All buttons share this one target, and OnClicked tells them apart by their code.
cPublishToFBScreen::cPublishToFBScreen() : m_ButtonTarget(this, &cPublishToFBScreen::OnClicked) {}

cPublishToFBScreen::~cPublishToFBScreen() = default;

void cPublishToFBScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cDelayedActivationScreen::OnInitialize(repository);
    if (!m_Screen)
        return;
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Screen->GetMovie();
    m_MessageLabel = new cSimpleLabelComponent(GetComponentGroup(), movie, Qv::PureString(kMessagePath),
                                               LabelMessage, false);
    m_StoryLabel =
        new cSimpleLabelComponent(GetComponentGroup(), movie, Qv::PureString(kStoryPath), LabelStory, false);
    for (cGUIMsgBoxButton& button : m_Buttons) {
        if (GUI::cGUITouchHandler* touch = GetTouchHandler())
            touch->AddEventHandler(&button);
        button.SetTarget(&m_ButtonTarget);
    }
    SetupNodes();
}

void cPublishToFBScreen::SetupNodes()
{
    cDelayedActivationScreen::SetupNodes();
    m_Anim.Invalidate();
    // A movie that is not loaded yet counts as none: the buttons are initialized with an empty
    // pointer and m_Anim stays invalid.
    const Qv::SharedPointer<cGUIQVMovie> movie =
        m_Screen && m_Screen->GetMovie() && m_Screen->GetMovie()->IsLoaded() ? m_Screen->GetMovie()
                                                                             : Qv::SharedPointer<cGUIQVMovie>();
    for (int i = 0; i < ButtonCount; ++i) {
        Qv::EmbeddedString<64> path;
        // Position 0 gives "Root.Panel.Button00".
        path.format(Qv::PureString("Root.Panel.Button0%n"), i);
        m_Buttons[i].Initialize(movie, path.view());
    }
    if (movie && movie->GetNode(Qv::PureString(kAnimPath)))
        m_Anim.Set(movie, Qv::PureString(kAnimPath));
}

void cPublishToFBScreen::StartActivation()
{
    cDelayedActivationScreen::StartActivation();
    ActivateButtonLayer();
    // A reactivation skips this block, so the typed message, the story and the state survive it;
    // any other activation starts with an empty message.
    if (GetActivationParam() != ReactivationParam) {
        m_Message = Qv::Ucs2();
        if (!m_Prepared) {
            // The online name stands in until the process delivers a display name.
            SetPlayerName(net.GetUserOnlineName());
            m_PrepareProcess = cZoruzozPrepareFBPublishProcess::Create();
            m_State = StatePreparing;
        } else {
            // The preparation is not repeated, but the story is built anew, since its kind, value
            // and table may have changed since the last showing.
            UseOnlineNameIfEmpty();
            CreateStoryText();
            m_State = StateReady;
        }
    }
    for (int i = 0; i < ButtonCount; ++i) {
        cGUIMsgBoxButton& button = m_Buttons[i];
        button.Set(kButtons[i].m_Code, cGUIMsgBoxButton::StylePlain, nullptr, Qv::PureString(kButtons[i].m_Key), i,
                   0);
        if (kButtons[i].m_Shown)
            button.Show();
        else
            button.PutAway();
    }
    SetupPreview();
    PlayAnimClip(kClipIn);
}

void cPublishToFBScreen::OnUpdate(float dt)
{
    // The buttons are updated by the screen's touch handler: a second update
    // in the same frame let go of a held touch before its tap came.
    cDelayedActivationScreen::OnUpdate(dt);
    switch (m_State) {
    case StateIdle:
    case StateReady:
        return;
    case StatePreparing:
        // Without a process there is nothing to wait for, so the story is built from the name at
        // hand. m_Prepared is not set here, and the next fresh activation tries the preparation
        // again.
        if (!m_PrepareProcess) {
            UseOnlineNameIfEmpty();
            CreateStoryText();
            SetupPreview();
            m_State = StateReady;
            return;
        }
        if (m_PrepareProcess->GetState() != PlatformLib::eProcessState::Finished)
            return;
        if (m_PrepareProcess->HasError()) {
            m_PrepareProcess = nullptr;
            if (m_Collection)
                m_Collection->NavBack(1, 0, 0);
            return;
        }
        ReadyAfterPrepare();
        return;
    case StateEditing:
        if (!m_KeyboardProcess) {
            m_State = StateReady;
            return;
        }
        if (m_KeyboardProcess->GetState() != PlatformLib::eProcessState::Finished)
            return;
        // After an error the old message stays, and the preview with it.
        if (!m_KeyboardProcess->HasError()) {
            m_Message = Qv::Ucs2(Cut(m_KeyboardProcess->GetText(), TextCapacity));
            SetupPreview();
        }
        m_State = StateReady;
        m_KeyboardProcess = nullptr;
        return;
    case StatePublishing:
        if (!m_PublishProcess) {
            m_State = StateReady;
            return;
        }
        if (m_PublishProcess->GetState() != PlatformLib::eProcessState::Finished)
            return;
        // A failed publish keeps the screen open with its message, texts and completion callback,
        // so the player can press publish again.
        if (m_PublishProcess->HasError()) {
            m_PublishProcess = nullptr;
            m_State = StateReady;
            return;
        }
        m_PublishProcess = nullptr;
        // Back to ready first: the callback and the way back may reach this
        // screen again.
        m_State = StateReady;
        {
            // Copied and cleared before the call: it runs once at most, and a new callback set
            // from inside it is not wiped afterwards.
            const Qv::Delegate<void()> callback = m_CompletionCallback;
            m_CompletionCallback.clear();
            callback.call();
        }
        if (m_Collection)
            m_Collection->NavBack(1, 0, 0);
        return;
    default:
        // States are only ever set by this class.
        Qv::fatalStop("post composer: unknown state");
    }
}

void cPublishToFBScreen::ReadyAfterPrepare()
{
    // The name is copied out before the process is released on the next line.
    const Qv::Ucs2 name(m_PrepareProcess->GetDisplayName());
    m_PrepareProcess = nullptr;
    if (name.length() > 0)
        SetPlayerName(name);
    else
        SetPlayerName(net.GetUserOnlineName());
    m_Prepared = true;
    m_State = StateReady;
    // The story contains the player's name and the preview contains the story, so the order is
    // name, story, preview.
    CreateStoryText();
    SetupPreview();
}

void cPublishToFBScreen::Deactivate(int param)
{
    cDelayedActivationScreen::Deactivate(param);
    PlayAnimClip(kClipOut);
}

bool cPublishToFBScreen::OnDeactivate(float dt)
{
    // Holds the deactivation until the clip "out" has played to its end. Without an animation in
    // the movie there is no player and nothing is waited for.
    const cGameGUIQVAnim* player = TOVScreenClips::Player(m_Anim);
    if (player && player->m_Playing)
        return false;
    return cDelayedActivationScreen::OnDeactivate(dt);
}

void cPublishToFBScreen::Deactivated()
{
    if (GetActivationParam() != ReactivationParam)
        m_CompletionCallback.clear();
    cDelayedActivationScreen::Deactivated();
}

bool cPublishToFBScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Type != GUI::sButtonEventData::Pressed)
        return false;
    for (const sButtonDef& button : kButtons) {
        if (Qv::s32(event.m_Button) == button.m_Code) {
            OnClicked(button.m_Code);
            // The press counts as handled even when OnClicked ignores it because a process is
            // running.
            return true;
        }
    }
    return false;
}

void cPublishToFBScreen::OnClicked(int code)
{
    // Drops clicks while preparing, editing or publishing, so a double tap on publish starts a
    // single process.
    if (m_State != StateReady)
        return;
    switch (code) {
    case ButtonEdit:
        PlayPressSound();
        m_State = StateEditing;
        // The keyboard starts from the message typed so far. The state is already set, and
        // OnUpdate picks up the result.
        m_KeyboardProcess = s_KeyboardFactory ? s_KeyboardFactory(m_Message) : nullptr;
        return;
    case ButtonCancel:
        OnDefaultBack();
        return;
    case ButtonPublish:
        m_State = StatePublishing;
        // Passes m_Message rather than the preview text, so the prompt shown for an empty message
        // is never posted.
        m_PublishProcess = cZoruzozFBPublishProcess::Create(m_Message, m_PostText, m_StoryTable, m_StoryValue);
        PlayPressSound();
        return;
    default:
        return;
    }
}

void cPublishToFBScreen::SetupPreview()
{
    m_PreviewMessage = m_Message.length() > 0 ? m_Message : Localized(Qv::PureString("EDIT_TEXT_MSG"));
    // The labels keep their nodes hidden until they have a text to show.
    if (m_MessageLabel) {
        m_MessageLabel->SetText(m_PreviewMessage);
        m_MessageLabel->GetOwner().Show();
    }
    if (m_StoryLabel) {
        m_StoryLabel->SetText(m_StoryText);
        m_StoryLabel->GetOwner().Show();
    }
}

int cPublishToFBScreen::VariantOfDraw(int draw, int count)
{
    // A draw of 2500 gives 1 + 2 = 3. Negative draws count as 0 and give variant 1; with 3
    // variants, a draw of 3072 would give 4 and is held at 3.
    const int variant = 1 + (draw < 0 ? 0 : draw) / kVariantSpan;
    return variant < count ? variant : count;
}

Qv::EmbeddedString<64> cPublishToFBScreen::PostKey(int& kind)
{
    Qv::EmbeddedString<64> key;
    const char* pattern = nullptr;
    int count = 0;
    switch (kind) {
    case StoryBestScore:
        pattern = "BEST_SCORE_POST0%n";
        count = 6;
        break;
    case StoryFriendsFirst:
        pattern = "FRIENDS_FIRST_POST0%n";
        count = 3;
        break;
    case StorySuperScoreFirst:
        pattern = "VELOR_HERO_POST0%n";
        count = 3;
        break;
    case StoryAllTime:
        pattern = "ALLTIME_POST0%n";
        count = 3;
        break;
    default:
        // Writes the correction back to the caller, so that an unknown kind is treated as the
        // general story from here on.
        kind = StoryGeneral;
        key.set(Qv::PureString("GENERAL_SCORE_POST01"));
        return key;
    }
    const int draw = Qv::fastRandom.getS32(0, (count - 1) * kVariantSpan);
    // For the best-score story a draw of 2500 gives the key "BEST_SCORE_POST03".
    key.format(Qv::PureString(pattern), VariantOfDraw(draw, count));
    return key;
}

void cPublishToFBScreen::CreateStoryText()
{
    Qv::u16 scoreUnits[32];
    Qv::StaticUcs2 score(scoreUnits, 32);
    getScoreString(m_StoryValue, score, LLONG_MAX);

    // The name used when the table is not found or its context id is neither 2 nor 3.
    Qv::Ucs2 tableName = Localized(Qv::PureString("IAP_01_NAME"));
    if (const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(m_StoryTable)) {
        if (table->contextId == 2)
            tableName = Localized(Qv::PureString("IAP_02_NAME"));
        else if (table->contextId == 3)
            tableName = Localized(Qv::PureString("IAP_03_NAME"));
    }

    const Qv::Ucs2 remoteActor = RemoteActor();
    // The remote name goes into the posted text only; the preview keeps the player's own name.
    const Qv::PureUcs2 actor = remoteActor.length() > 0 ? Qv::PureUcs2(remoteActor) : Qv::PureUcs2(m_PlayerName);

    // Drawn once for both texts, so the preview and the post share the same wording. It also has
    // to come before m_StoryKind is read below, because PostKey may change the kind.
    const Qv::EmbeddedString<64> key = PostKey(m_StoryKind);
    const Qv::Ucs2 pattern = Localized(key.view());
    // The text of this kind is formatted with name and score alone, without a table name.
    const bool withTable = m_StoryKind != StorySuperScoreFirst;
    m_StoryText = FormatPost(pattern, m_PlayerName, score, withTable ? &tableName : nullptr);
    m_PostText = FormatPost(pattern, actor, score, withTable ? &tableName : nullptr);
}

void cPublishToFBScreen::SetPlayerName(const Qv::PureUcs2& name) { m_PlayerName = Cut(name, PlayerNameCapacity); }

void cPublishToFBScreen::UseOnlineNameIfEmpty()
{
    // Keeps a name that is already set, such as the one delivered by the preparation.
    if (m_PlayerName.length() <= 0)
        SetPlayerName(net.GetUserOnlineName());
}

void cPublishToFBScreen::PlayPressSound() const { gGUISFX.PlaySlot(cGUISFX::Press); }

void cPublishToFBScreen::PlayAnimClip(int clip)
{
    cGameGUIQVAnim* player = TOVScreenClips::Player(m_Anim);
    if (!player || clip >= player->m_Animation->m_clips.getCount())
        return;
    player->ActivateClip(clip);
    // OnDeactivate waits for m_Playing to drop, so a looping "out" clip would keep the screen from
    // ever leaving.
    player->m_Loop = false;
    player->m_Playing = true;
}
