#pragma once
// Which kind of network the device is on, and when that changes. A service
// that asks the platform services once a second (and at once when asked
// before the first reading) and fires the network-type event with the old
// and the new type when they differ. Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// As the platform reports it; other values pass through unchanged.
enum NetworkType : Qv::s32 {
    NetworkType_Unknown = -1, // not read yet
    NetworkType_None = 0,
    NetworkType_Local = 2,      // Wi-Fi or another local network
    NetworkType_Cellular = 255,
};

class Online : public Service, public Singleton<Online> {
public:
    using NetworkTypeEvent = Event<void(NetworkType, NetworkType)>;

    // Registers with the process manager at once: it starts at the next update.
    Online();
    ~Online() override;

    bool OnStart(double dt) override;
    // Asks for the type whenever more than a second has gathered; never
    // finishes.
    bool OnWork(double dt) override;

    // Reads the type now, fires (previous, new) when it changed, and starts
    // the next second.
    void UpdateNetworkType();
    // The stored type, read first when there is none yet.
    NetworkType GetNetworkType();

    NetworkTypeEvent& GetNetworkTypeEvent() { return m_NetworkTypeEvent; }
    double GetPollTimer() const { return m_PollTimer; }

    // Fired with (old type, new type).
    NetworkTypeEvent m_NetworkTypeEvent;

private:
    double m_PollTimer;
    NetworkType m_NetworkType;
};

} // namespace PlatformLib
