#pragma once
// Service fixtures of the screen tests (subsystem 19), each undone when it
// goes out of scope:
//
// - TestCatalogue: the table catalogue (gTableInfoHolder) merged from
//   installed test tables and remote previews, with an active table:
//     1  installed base table with its installed skin 11
//     2  installed table in category 5 and purchase group 7 (the active one)
//     3  preview in the store, category 5, purchase group 7, one table offer
//     30 preview of a group tile of category 5, in the store
//     40 preview coming soon
// - FreshProfile: the player profile (userProfile) at its defaults; its file
//   goes to the data folder, which the engine environment of the test
//   program points at a temporary folder.
// - OnlineState: fake online services (the game server's state and user, the
//   internet answer) and the online facade (net) signed in with internet, or
//   offline; set again at will, offline at the end.
// - ServerParameter: a server parameter set to a value for one test (the
//   previous value back at the end); it is made, with its default, on
//   first use, as the program makes it.
//
//   zzgui::TestCatalogue catalogue;
//   zzgui::OnlineState online(true);
//   zzgui::ServerParameter<bool> skip(Parameters::ParameterEnableTutorialSkipButton(), false);
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/qvtypes.h"
#include "support/online/fakeonlineservices.h"

namespace Qv {
class PlaneTexture;
}

namespace zzgui {

class TestCatalogue {
public:
    enum : int {
        BaseTable = 1,
        Skin = 11,
        ActiveTable = 2,
        StoreTable = 3,
        GroupTile = 30,
        ComingSoonTable = 40,
        Category = 5,
        PurchaseGroup = 7,
    };

    TestCatalogue();
    ~TestCatalogue();
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

private:
    Qv::PlaneTexture* m_Icon = nullptr;
};

class FreshProfile {
public:
    FreshProfile();
    ~FreshProfile();
    FreshProfile(const FreshProfile&) = delete;
    FreshProfile& operator=(const FreshProfile&) = delete;
};

class OnlineState {
public:
    static constexpr long long UserID = 4711;

    explicit OnlineState(bool online);
    ~OnlineState();
    OnlineState(const OnlineState&) = delete;
    OnlineState& operator=(const OnlineState&) = delete;

    // Signed in (state 4) with internet, or offline (state 0, no internet);
    // the facade hears of it at once.
    void Set(bool online);

    zztest::FakeOnlineServices& Services() { return m_Services; }

private:
    zztest::FakeOnlineServices m_Services;
};

template<class T>
class ServerParameter {
public:
    ServerParameter(PlatformLib::GameServerParameter<T>& parameter, const T& value)
        : m_Parameter(parameter), m_Previous(parameter.Get())
    {
        m_Parameter.SetLocalValue(value);
    }
    ~ServerParameter() { m_Parameter.SetLocalValue(m_Previous); }
    ServerParameter(const ServerParameter&) = delete;
    ServerParameter& operator=(const ServerParameter&) = delete;

private:
    PlatformLib::GameServerParameter<T>& m_Parameter;
    T m_Previous;
};

} // namespace zzgui
