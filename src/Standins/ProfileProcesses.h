#pragma once
// Stand-ins of the account services the player profile uses: the processes
// that read and write "profile.dat" in the documents folder, the online
// user-profile service (no online user's profile is ever loaded here), the
// profile-changed event and the ad system's interstitial state.
//
// The save writes "profile.dat.tmp" (created with mode 0600), makes it
// durable, renames it over "profile.dat" and makes the rename durable in the
// folder, so a crash or power loss at any moment leaves either the old file or
// the new one whole. A failed save keeps the old file and reports an error.
#include "CFrond/Common/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {
class FileSystem;
}

namespace Standins {
// The folder of "profile.dat" (the documents folder); the profile sets it
// before its first load, tests set their own.
void setProfileFolder(const Qv::PureString& folder);
const Qv::String& getProfileFolder();
// The folder's "profile.dat" (and its ".tmp"), empty without a folder.
Qv::String profilePath(const char* suffix = "");
} // namespace Standins

class cZoruzozLoadProfileProcess : public PlatformLib::Process {
public:
    enum { kErrorMissing = -1 };
    // Waits four work steps and reads the whole file on the fifth; a missing
    // or empty file (or one that cannot be read) reports -1 and no data.
    static cZoruzozLoadProfileProcess* Create();
    // A new reference to the bytes read, or null.
    RCOReference<DataBuffer> GetData() const { return m_Data; }
    bool OnWork(double dt) override;

private:
    cZoruzozLoadProfileProcess();
    int m_Steps = 0;
    RCOReference<DataBuffer> m_Data;
};

class cZoruzozSaveProfileProcess : public PlatformLib::Process {
public:
    enum { kErrorWrite = 1 };
    // Writes the buffer whole on its second work step (see above).
    static cZoruzozSaveProfileProcess* Create(const RCOReference<DataBuffer>& buffer, bool unused);
    bool OnWork(double dt) override;

private:
    explicit cZoruzozSaveProfileProcess(const RCOReference<DataBuffer>& buffer);
    int m_Steps = 0;
    RCOReference<DataBuffer> m_Buffer;
};

extern PlatformLib::PPtr<cZoruzozLoadProfileProcess> gLoadProcess;
extern PlatformLib::PPtr<cZoruzozSaveProfileProcess> gSaveProcess;

// The online user-profile service: no online user's profile here.
class cUserProfileHandler {
public:
    static cUserProfileHandler& Get();
    bool IsValid() const { return m_Valid; }
    void Save() { ++m_SaveCount; }
    int GetSaveCount() const { return m_SaveCount; }
    // Tests only: answer as if an online user's profile were loaded.
    void SetValidForTest(bool valid) { m_Valid = valid; }

    // Fired when the loaded online user's profile changed.
    PlatformLib::Event<void()> m_ProfileChangedEvent;

private:
    bool m_Valid = false;
    int m_SaveCount = 0;
};

// The profile-changed event: counts its triggers.
class cProfileChangedLiteEvent {
public:
    static void Trigger();
    static int GetTriggerCount();
};

class cAdSystemManager {
public:
    static cAdSystemManager& Get();
    // No advertisement is ever shown here, unless a test says so.
    bool IsInterstitialAdOnProgress() const { return m_Interstitial; }
    void SetInterstitialForTest(bool on) { m_Interstitial = on; }
    // Its configuration from the remote data ("AdSystem.cfg"): the name of
    // the last file it was given and how often.
    void LoadFrom(const Qv::PureString& fileName, Qv::FileSystem*)
    {
        m_LastFile = fileName;
        ++m_LoadCount;
    }
    Qv::String m_LastFile;
    int m_LoadCount = 0;

private:
    bool m_Interstitial = false;
};
