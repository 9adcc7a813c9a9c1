/*
 * Passes guide requests from the table logic to one shared receiver and keeps guide voice-overs
 * from overlapping. Showing a task hands the whole node over, so the receiver can read its texts,
 * ids and close event; the other slots send bare commands. A voice-over looks up its sound id in
 * Initialize, and Play then goes through TryPlay and Playable before it starts the sound. The
 * started handle is kept in a static member, which ties all voice-over nodes together, and a node
 * count decides when that handle is released.
 */
#include "CFrond/WYN3/GuideCharacter.h"

#include <cstring>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREnumPVP.h"
#include "sfx_manager.h"

namespace {

typedef FREnumPVP<GuideCharacterCloseEventList, int> CloseEventPVP;

} // namespace

// --- GuideCharacterTaskBase

FR_NODE_BEGIN(GuideCharacterTaskBase, "GuideCharacterTaskBase")
    desc.m_MinVersion = 32;
FR_NODE_END()

// --- GuideCharacterTask

FRStr GuideCharacterCloseEventList::GetLabel(unsigned value)
{
    static const char* const labels[kCount] = {"Default",   "Launch",     "Camera",  "NudgeUp",
                                               "NudgeLeft", "NudgeRight", "LeftArm", "RightArm"};
    // The index picks the label, so 3 gives "NudgeUp"; the table must keep the order of the enum.
    // The bound check keeps values of 8 and up from reading past the array.
    return FRStr::Ref(value < kCount ? labels[value] : "");
}

FR_NODE_BEGIN(GuideCharacterTask, "GuideCharacterTask")
    desc.m_MinVersion = 20;
    FR_PROP(LocationID, FRStringPVP, "", 2);
    FR_PROP(MsgTextKey, FRStringPVP, "", 2);
    FR_PROP(AnimationID, FRInt64PVP, -1, 2);
    FR_PROP(MsgBubbleCloseEvent, CloseEventPVP, int(GuideCharacterCloseEventList::Default), 0);
    FR_PROP(ArrowID, FRStringPVP, "", 2).Versions(29, FRTargetDesc::kAllVersions);
    FR_PROP_FAMILY_FN("ButtonTextKey", kButtons, SetButtonTextKey, GetButtonTextKey, FRStringPVP, "", 0);
    FR_PROP(ContinueTask, FRObjectPVPGuideCharacterTaskBase, nullptr, 0);
    FR_SLOT("Show", SlotHandlerShow);
    FR_SLOT("Hide", SlotHandlerHide);
    FR_SLOT("CloseMsgBubble", SlotHandlerCloseMsgBubble);
    FR_SLOT("HideArrow", SlotHandlerHideArrow);
    FR_SLOT("ShowSwipeNudgeHelp", SlotHandlerShowSwipeNudgeHelp);
    FR_SLOT("HideSwipeNudgeHelp", SlotHandlerHideSwipeNudgeHelp);
    FR_SIGNAL(s_Shown, "Shown", "void");
    FR_SIGNAL(s_Hidden, "Hidden", "void");
    FR_SIGNAL(s_MsgBubbleClosed, "MsgBubbleClosed", "void");
    FR_SIGNAL_FAMILY(s_MsgBubble_Button, "MsgBubble_Button", 3, "void");
    FR_SIGNAL(s_ArrowClicked, "ArrowClicked", "void");
FR_NODE_END()

void GuideCharacterTask::SetButtonTextKey(int number, const FRStr& key)
{
    if (number >= 1 && number <= kButtons)
        m_ButtonTextKeys[number - 1] = key;
}

FRStr* GuideCharacterTask::GetButtonTextKey(int number)
{
    return number >= 1 && number <= kButtons ? &m_ButtonTextKeys[number - 1] : nullptr;
}

void GuideCharacterTask::SlotHandlerShow()
{
    // The correction is stored in the property before the hand-over, so the receiver finds a
    // usable close event on the task.
    if (MsgBubbleCloseEvent == CloseEventPVP::InvalidValue())
        MsgBubbleCloseEvent = GuideCharacterCloseEventList::Default;
    if (m_Interface)
        m_Interface->Show(this);
}

void GuideCharacterTask::SlotHandlerHide()
{
    // The call carries no task, so the receiver can't tell from it which node asked.
    if (m_Interface)
        m_Interface->Hide();
}

void GuideCharacterTask::SlotHandlerCloseMsgBubble()
{
    if (m_Interface)
        m_Interface->CloseMsgBubble();
}

void GuideCharacterTask::SlotHandlerHideArrow()
{
    if (m_Interface)
        m_Interface->HideArrow();
}

void GuideCharacterTask::SlotHandlerShowSwipeNudgeHelp()
{
    if (m_Interface)
        m_Interface->ShowSwipeNudgeHelp();
}

void GuideCharacterTask::SlotHandlerHideSwipeNudgeHelp()
{
    if (m_Interface)
        m_Interface->HideSwipeNudgeHelp();
}

// --- GuideCharacterVoiceOver

FR_NODE_BEGIN(GuideCharacterVoiceOver, "GuideCharacterVoiceOver")
    desc.m_MinVersion = 29;
FR_NODE_END()

GuideCharacterVoiceOver::GuideCharacterVoiceOver()
{
    // Counted at construction, not in Initialize, so a node destroyed before it was initialised
    // still balances the destructor's decrement.
    ++s_Nodes;
}

GuideCharacterVoiceOver::~GuideCharacterVoiceOver()
{
    if (--s_Nodes == 0)
        m_LastPlayedInstance = SfxInstance();
}

void GuideCharacterVoiceOver::Initialize()
{
    // The sound name: "sample" up to its last ".", cut to the buffer.
    const char* text = sample.GetText();
    unsigned length = sample.GetLength();
    // Searching from the end drops just the last extension: "voice.intro.wav" has its last dot at
    // index 11, so length becomes 11 and the name "voice.intro". Without a dot the full length
    // stays.
    for (unsigned i = length; i > 0; --i) {
        if (text[i - 1] == '.') {
            length = i - 1;
            break;
        }
    }
    char name[kNameBufferSize];
    if (length > sizeof name - 1)
        length = sizeof name - 1;
    if (length)
        std::memcpy(name, text, length);
    name[length] = 0;
    sfx = m_Interface ? m_Interface->GetSoundID(Qv::PureString(name, static_cast<Qv::s32>(length))) : -1;
    DirectPositionedSoundBase::Initialize();
}

bool GuideCharacterVoiceOver::Playable()
{
    // With a repeatGap of 5 and LastPlayed at 10, a call at 14 is refused and one at 15 goes on to
    // the next test.
    if (Now() - LastPlayed < repeatGap)
        return false;
    return !m_LastPlayedInstance.isPlaying();
}

bool GuideCharacterVoiceOver::CheckPlayability()
{
    return Playable();
}

bool GuideCharacterVoiceOver::TryPlay()
{
    if (!Playable())
        return false;
    // Stamped here and not in Playable, so CheckPlayability can be asked repeatedly without
    // restarting the gap.
    LastPlayed = Now();
    return true;
}

SfxInstance GuideCharacterVoiceOver::Play()
{
    if (!TryPlay())
        return SfxInstance();
    SfxInstance handle = SfxManager::current().play(sfx, vol, SfxManager::VoiceEffects, false);
    m_LastPlayedInstance = handle;
    return handle;
}
