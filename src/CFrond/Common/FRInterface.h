#pragma once
// FRInterface, the table logic's window on the application around it: the
// time, localised texts by section and key, the player's control method and
// view options, the digit separator of score texts, notice of a player
// change, and the interface objects that the application's screens register
// (on-screen buttons, the buy-extra-ball offer, upgrade progress).
//
// One instance exists per process, created at application start with
// CreateInterface<TheHostClass>() and reachable from every node through
// FRInterface::m_Instance. The host supplies the texts; the base keeps the
// time, the component interfaces and the separator. The interface is also an
// output stream that swallows everything written to it.
#include "CFrond/Common/FRStr.h"
#include "CFrond/Common/FRTypes.h"
#include "base/outputstream.h"
#include "base/qvtypes.h"

// An interface object that a screen of the application registers for the
// logic nodes, under its type name. Nodes look up "OSBInterface",
// "BuyExtraBallInterface" and "UpgradeProgressInterface".
class FRComponentInterface {
public:
    virtual ~FRComponentInterface();
    // The key under which the interface registers.
    virtual FRStr GetComponentInterfaceType() = 0;
};

class FRInterface : public Qv::OutputStream {
public:
    FRInterface();
    ~FRInterface() override;
    FRInterface(const FRInterface&) = delete;
    FRInterface& operator=(const FRInterface&) = delete;

    // --- the stream: everything written is discarded

    void close() override;
    // Discards the bytes and returns count.
    Qv::s32 writeRaw(const void* data, Qv::s32 count) override;
    void writeSafe(const void* data, Qv::s32 count) override;
    // Always 0.
    Qv::s32 position() const override;

    // --- services

    // Nothing in the base.
    virtual void Initialize();
    // GetTime gives the uptime again.
    virtual void ResetTime();
    // Moves the clock so that GetTime now returns t.
    virtual void SetTime(float t);
    // Seconds of system uptime, minus the offset SetTime made.
    virtual float GetTime();
    // 2 in the base.
    virtual int GetControlMethod();
    virtual bool IsLocalizationEnabled();
    virtual bool IsFreeViewEnabled();
    // Asks for the text and drops it, so the host can note the key in use.
    virtual void RegisterString(const Qv::PureString& section, const Qv::PureString& key);
    virtual void RegisterStringU16(const Qv::PureString& section, const Qv::PureUcs2& key);
    // The text of the key in the current language, or in English when
    // english is set (the host's rules for missing keys apply).
    virtual FRUcs2 GetString(const Qv::PureString& section, const Qv::PureString& key, bool english) = 0;
    virtual FRUcs2 GetStringU16(const Qv::PureString& section, const Qv::PureUcs2& key, bool english) = 0;
    virtual FRUcs2 GetEngString(const Qv::PureString& section, const Qv::PureString& key) = 0;
    virtual FRUcs2 GetEngStringU16(const Qv::PureString& section, const Qv::PureUcs2& key) = 0;
    // The digit-group separator of score texts: the text of
    // "Score_Separator_Char" when it is one character, else ','. Asked once;
    // the answer is kept for the run.
    virtual Qv::u16 GetScoreSeparatorChar();
    // Nothing in the base.
    virtual void OnPlayerChange(int player);

    // --- the process-wide instance

    // Null until created.
    static FRInterface* m_Instance;

    // Creates a T as the instance when there is none, then initialises the
    // instance.
    template<class T>
    static void CreateInterface()
    {
        if (!m_Instance)
            m_Instance = new T();
        m_Instance->Initialize();
    }

    // --- component interfaces (the caller keeps each registered object
    // alive until it unregisters)

    // Adds the interface under its type name; an earlier entry under that
    // name stays.
    void RegisterComponentInterface(FRComponentInterface* component);
    // Removes the interface's own entry, when it has one.
    void UnregisterComponentInterface(FRComponentInterface* component);
    // The interface under that name, or null. With two under one name, one
    // of them.
    FRComponentInterface* GetComponentInterface(const FRStr& name);
    // The interface registered under T's type name (T::StaticComponentInterfaceType()).
    template<class T>
    T* GetComponentInterface()
    {
        return static_cast<T*>(GetComponentInterface(FRStr::Ref(T::StaticComponentInterfaceType())));
    }

    // Per-frame tolerances of node classes scale with 60 divided by this.
    float GetNominalFrameRate() const { return m_NominalFrameRate; }
    void SetNominalFrameRate(float rate) { m_NominalFrameRate = rate; }

protected:
    FRMap<FRStr, FRComponentInterface*> m_ComponentInterfaces;
    // Seconds subtracted from the uptime. Kept in double precision: an
    // uptime counted from an early origin is large, and a float offset
    // would swallow the seconds of the game clock.
    double m_TimeOffset;
    float m_NominalFrameRate;
    Qv::u16 m_ScoreSeparator;
};
