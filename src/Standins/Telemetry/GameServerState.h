#pragma once
// Stand-in server states: text states and the collection of text states the
// connection fills.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// One entry of a state collection: a text the telemetry sends with its
// events. Any thread.
class GameServerState {
public:
    GameServerState();
    ~GameServerState();
    GameServerState(const GameServerState&) = delete;
    GameServerState& operator=(const GameServerState&) = delete;

    void SetValue(const Qv::PureString& value);
    Qv::String GetValue() const;

private:
    struct Guarded;
    Guarded* m_Guarded;
};

// A named collection of text states; entries are made on first use.
class GameServerStateCollection {
public:
    enum { kMaxStates = 256 };

    explicit GameServerStateCollection(const Qv::PureString& name);
    ~GameServerStateCollection();
    GameServerStateCollection(const GameServerStateCollection&) = delete;
    GameServerStateCollection& operator=(const GameServerStateCollection&) = delete;

    const Qv::String& GetName() const { return m_Name; }
    // The entry with that index, made when first asked for; null for an
    // index outside 0 .. kMaxStates - 1.
    GameServerState* GetState(int index);
    // The number of entries made so far.
    int GetStateCount() const;

private:
    struct Entries;
    Qv::String m_Name;
    Entries* m_Entries;
};

// A named text state the telemetry sends with its events (the player's
// language, say): made from its name, its id, its category, the server's
// three integer fields and a default text, which is its value until set.
// Registered with the service by name while it lives. Any thread.
class GameServerStrState {
public:
    GameServerStrState(const Qv::PureString& name, int id, const Qv::PureString& category, int first, int second,
                       int third, const Qv::PureString& defaultValue);
    virtual ~GameServerStrState();
    GameServerStrState(const GameServerStrState&) = delete;
    GameServerStrState& operator=(const GameServerStrState&) = delete;

    virtual void SetValue(const Qv::PureString& value);
    Qv::String GetValue() const { return m_Value.GetValue(); }
    const Qv::String& GetName() const { return m_Name; }
    int GetId() const { return m_Id; }
    const Qv::String& GetCategory() const { return m_Category; }
    int GetField(int index) const { return index >= 0 && index < 3 ? m_Fields[index] : 0; }

private:
    Qv::String m_Name;
    int m_Id;
    Qv::String m_Category;
    int m_Fields[3];
    GameServerState m_Value;
};

} // namespace PlatformLib
