#pragma once
// The guide character of the table logic: tasks that would show a message
// bubble with up to three buttons, an animation, an arrow and nudge help,
// and guide voice-overs that never talk over each other. The showing
// belongs to the application through two class-wide interfaces, which the
// program does not install: task slots then do nothing (after the one
// normalisation of "Show"), and guide voice-overs have no sound.
//
// The class-wide interfaces and the last guide voice are touched only on
// the thread that steps the table logic (split play steps both tables'
// logic on the main thread).
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "CFrond/WYN/Sound.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

// "GuideCharacterTaskBase": the type task references point to.
class GuideCharacterTaskBase : public FRTarget {
    FR_NODE(GuideCharacterTaskBase, FRTarget);
};

FR_OBJECT_PVP(FRObjectPVPGuideCharacterTaskBase, GuideCharacterTaskBase, "GuideCharacterTaskBase");

// How a message bubble closes: 0 "Default" to 7 "RightArm".
class GuideCharacterCloseEventList {
public:
    enum Event { Default = 0, Launch, Camera, NudgeUp, NudgeLeft, NudgeRight, LeftArm, RightArm };
    static constexpr unsigned kCount = 8;
    static FRStr GetLabel(unsigned value);
};

class GuideCharacterTask;

// The application's receiver of guide tasks.
class GuideCharacterTaskInterface {
public:
    virtual ~GuideCharacterTaskInterface() = default;
    virtual void Show(GuideCharacterTask* task) = 0;
    virtual void Hide() = 0;
    virtual void CloseMsgBubble() = 0;
    virtual void HideArrow() = 0;
    virtual void ShowSwipeNudgeHelp() = 0;
    virtual void HideSwipeNudgeHelp() = 0;
};

// "GuideCharacterTask": one step of the guide.
class GuideCharacterTask : public GuideCharacterTaskBase {
    FR_NODE(GuideCharacterTask, GuideCharacterTaskBase);

    enum { kButtons = 3 };

    // A close event the file named wrongly becomes "Default", then the
    // interface shows the task.
    void SlotHandlerShow();
    void SlotHandlerHide();
    void SlotHandlerCloseMsgBubble();
    void SlotHandlerHideArrow();
    void SlotHandlerShowSwipeNudgeHelp();
    void SlotHandlerHideSwipeNudgeHelp();

    // The button keys by number, 1 to 3 ("ButtonTextKey1".."ButtonTextKey3");
    // other numbers are ignored (null from the getter).
    void SetButtonTextKey(int number, const FRStr& key);
    FRStr* GetButtonTextKey(int number);

    // Properties, in their order.
    FRStr LocationID;
    FRStr MsgTextKey;
    Qv::s64 AnimationID = -1;
    int MsgBubbleCloseEvent = GuideCharacterCloseEventList::Default;
    FRStr ArrowID;
    FRStr m_ButtonTextKeys[kButtons];
    GuideCharacterTaskBase* ContinueTask = nullptr;

    // None in the program; shared by every table.
    static inline GuideCharacterTaskInterface* m_Interface = nullptr;

    static inline int s_Shown = -1;
    static inline int s_Hidden = -1;
    static inline int s_MsgBubbleClosed = -1;
    static inline int s_MsgBubble_Button = -1; // 1..3 = s_MsgBubble_Button + 0..2
    static inline int s_ArrowClicked = -1;
};

// The application's sound ids of guide voice-overs.
class GuideCharacterVoiceOverInterface {
public:
    virtual ~GuideCharacterVoiceOverInterface() = default;
    // The sound id of the name, -1 for none.
    virtual int GetSoundID(const Qv::PureString& soundName) = 0;
};

// "GuideCharacterVoiceOver": a voice-over of the guide. It plays only when
// its "maxRepeat" has passed and no guide voice (of any node, of any table)
// still plays; a refused play is dropped, not queued, and the table's
// positioned-sound slot is left alone.
class GuideCharacterVoiceOver : public VoiceOver {
    FR_NODE(GuideCharacterVoiceOver, VoiceOver);

    GuideCharacterVoiceOver();
    ~GuideCharacterVoiceOver() override;

    // The sound id from the interface for "sample" up to its last "."
    // (-1 without the interface), then the repeat time.
    void Initialize() override;
    bool CheckPlayability() override;
    SfxInstance Play() override;
    // The two tests of CheckPlayability; passing stamps "LastPlayed".
    virtual bool TryPlay();

    // The longest sound name, with its terminating zero; longer names are
    // cut.
    enum { kNameBufferSize = 128 };

    // None in the program; shared by every table.
    static inline GuideCharacterVoiceOverInterface* m_Interface = nullptr;
    // The last guide voice started. Released once no guide voice-over node
    // is left, so it never outlives the tables' sounds.
    static inline SfxInstance m_LastPlayedInstance;

private:
    bool Playable();

    static inline int s_Nodes = 0;
};
