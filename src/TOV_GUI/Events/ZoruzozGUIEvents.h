#pragma once
// What the menus report: the screen the player entered (with the table in
// focus or a parameter where that matters), the popup that opened, the main
// menu's root screen opening and closing, and a change of the display's
// orientation. The code that notices the moment makes one of these on the
// stack, fills it, calls Trigger and drops it. Every class fires its own
// class object's event: a listener of cZoruzozOnEnterScreenEvent does not
// hear the subclasses. Nothing in the GUI depends on who listens.
#include "GUI/RTISystem/EventEmitter.h"
#include "TOV_GUI/Events/Orientation/ScreenOrientationChangedEvent.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

// The text as UTF-8 in the buffer, cut after the last whole character that
// fits the capacity; the byte count (0 for an empty text).
Qv::s32 EncodeWholeCharactersUtf8(const Qv::Ucs2& text, char* buffer, Qv::s32 capacity);

class cZoruzozOnEnterScreenEvent {
    RTI_DECLARE_CLASS_WITH(cZoruzozOnEnterScreenEvent, tEventEmitterRTIClass)
public:
    cZoruzozOnEnterScreenEvent() = default;
    explicit cZoruzozOnEnterScreenEvent(const Qv::String& screenName) : m_ScreenName(screenName) {}
    virtual ~cZoruzozOnEnterScreenEvent() = default;
    virtual void Trigger();

    Qv::String GetScreenName() const { return m_ScreenName; }

    Qv::String m_ScreenName;
};

// The screen and the table that is active when the event is made.
class cZoruzozOnEnterScreenWithTableNameEvent : public cZoruzozOnEnterScreenEvent {
    RTI_DECLARE_CLASS_WITH(cZoruzozOnEnterScreenWithTableNameEvent, tEventEmitterRTIClass)
public:
    static constexpr Qv::s32 NameBytes = 128;

    cZoruzozOnEnterScreenWithTableNameEvent() = default;
    // Stores the active table's name as UTF-8, cut after the last whole
    // character that fits the buffer.
    explicit cZoruzozOnEnterScreenWithTableNameEvent(const Qv::String& screenName);
    void Trigger() override;

    // Looked up when asked: the active table's display name, the GUI's empty
    // text without an active table.
    Qv::Ucs2 GetActiveTableName() const;
    Qv::PureString GetActiveTableNameUTF8() const { return Qv::PureString(m_NameUTF8, m_NameLength); }
    // The active table's platform id; -1 without an active table.
    Qv::s32 GetActiveTableUID() const;

    Qv::s32 m_NameLength = 0;
    char m_NameUTF8[NameBytes] = {};
};

class cZoruzozOnEnterScreenWithParamEvent : public cZoruzozOnEnterScreenEvent {
    RTI_DECLARE_CLASS_WITH(cZoruzozOnEnterScreenWithParamEvent, tEventEmitterRTIClass)
public:
    cZoruzozOnEnterScreenWithParamEvent() = default;
    cZoruzozOnEnterScreenWithParamEvent(const Qv::String& screenName, const Qv::String& param)
        : cZoruzozOnEnterScreenEvent(screenName), m_Param(param)
    {
    }
    void Trigger() override;

    Qv::String GetParam() const { return m_Param; }

    Qv::String m_Param;
};

class cZoruzozPopupScreenActivatedEvent {
    RTI_DECLARE_CLASS_WITH(cZoruzozPopupScreenActivatedEvent, tEventEmitterRTIClass)
public:
    cZoruzozPopupScreenActivatedEvent() = default;
    explicit cZoruzozPopupScreenActivatedEvent(const Qv::String& popupName) : m_ScreenName(popupName) {}
    virtual ~cZoruzozPopupScreenActivatedEvent() = default;
    virtual void Trigger();

    Qv::String GetScreenName() const { return m_ScreenName; }

    Qv::String m_ScreenName;
};

// The parameter is for the listeners that know the class; it is not a
// reflected property.
class cZoruzozPopupScreenActivatedWithParamsEvent {
    RTI_DECLARE_CLASS_WITH(cZoruzozPopupScreenActivatedWithParamsEvent, tEventEmitterRTIClass)
public:
    cZoruzozPopupScreenActivatedWithParamsEvent() = default;
    cZoruzozPopupScreenActivatedWithParamsEvent(const Qv::String& popupName, const Qv::String& param)
        : m_ScreenName(popupName), m_Param(param)
    {
    }
    virtual ~cZoruzozPopupScreenActivatedWithParamsEvent() = default;
    virtual void Trigger();

    Qv::String GetScreenName() const { return m_ScreenName; }
    Qv::String GetParam() const { return m_Param; }

    Qv::String m_ScreenName;
    Qv::String m_Param;
};

// The root screen's activation argument.
class cTOVMainMenuRootScreenOpened {
    RTI_DECLARE_CLASS_WITH(cTOVMainMenuRootScreenOpened, tEventEmitterRTIClass)
public:
    cTOVMainMenuRootScreenOpened() = default;
    explicit cTOVMainMenuRootScreenOpened(Qv::s32 reason) : m_Reason(reason) {}
    virtual ~cTOVMainMenuRootScreenOpened() = default;
    virtual void Trigger();

    Qv::s32 m_Reason = 0;
};

// The deactivation argument when the root screen starts leaving, its last
// activation argument when it has left.
class cTOVMainMenuRootScreenClosed {
    RTI_DECLARE_CLASS_WITH(cTOVMainMenuRootScreenClosed, tEventEmitterRTIClass)
public:
    cTOVMainMenuRootScreenClosed() = default;
    explicit cTOVMainMenuRootScreenClosed(Qv::s32 reason) : m_Reason(reason) {}
    virtual ~cTOVMainMenuRootScreenClosed() = default;
    virtual void Trigger();

    Qv::s32 m_Reason = 0;
};
