#pragma once
// The processes that read and write the player profile's file, "profile.dat"
// in the documents folder. They only move bytes: the profile encodes and
// decodes the file itself. Each has a portable base with a static Create that
// gives the platform's implementation. Main thread only.
#include "CFrond/Common/DataBuffer.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/qvstring.h"

// The profile file: "/profile.dat" after the profile folder (the documents
// folder), built anew for every use.
Qv::String getProfileName();

class cZoruzozLoadProfileProcess : public PlatformLib::Process {
public:
    // A missing or empty file: no saved profile.
    enum { kErrorMissing = -1 };
    // A file that is there but cannot be read (permissions, an I/O error, not
    // a regular file, far too large): it may hold the player's data, so the
    // profile treats it as damaged (kept aside, never saved over).
    enum { kErrorUnreadable = 2 };
    // A new load, registered (and so started) with the process manager.
    static cZoruzozLoadProfileProcess* Create();
    ~cZoruzozLoadProfileProcess() override;
    // The bytes read (at least one), or null.
    RCOReference<DataBuffer> GetData() const { return m_Data; }

protected:
    cZoruzozLoadProfileProcess();
    RCOReference<DataBuffer> m_Data;
};

// Waits four updates and reads the whole file in its fifth.
class cDefaultLoadProfileProcess : public cZoruzozLoadProfileProcess {
public:
    cDefaultLoadProfileProcess() = default;
    ~cDefaultLoadProfileProcess() override;
    bool OnWork(double dt) override;

private:
    int m_Step = 0;
};

class cZoruzozSaveProfileProcess : public PlatformLib::Process {
public:
    // The file could not be written; the last saved file stays.
    enum { kErrorWrite = 1 };
    // A new save of the encoded buffer, registered with the process manager;
    // the flag has no effect here.
    static cZoruzozSaveProfileProcess* Create(const RCOReference<DataBuffer>& data, bool unused);
    ~cZoruzozSaveProfileProcess() override;
    // Why the write failed (with kErrorWrite); the profile says it.
    const Qv::String& GetWriteError() const { return m_WriteError; }

protected:
    explicit cZoruzozSaveProfileProcess(const RCOReference<DataBuffer>& data);
    RCOReference<DataBuffer> m_Data;
    Qv::String m_WriteError;
};

// Waits one update and writes the whole buffer safely in the second (see
// Process/ProfileFileIO.h); a failure sets kErrorWrite and its reason.
class cDefaultSaveProfileProcess : public cZoruzozSaveProfileProcess {
public:
    explicit cDefaultSaveProfileProcess(const RCOReference<DataBuffer>& data) : cZoruzozSaveProfileProcess(data) {}
    ~cDefaultSaveProfileProcess() override;
    bool OnWork(double dt) override;

private:
    int m_Step = 0;
};

// The profile's running load and save.
extern PlatformLib::PPtr<cZoruzozLoadProfileProcess> gLoadProcess;
extern PlatformLib::PPtr<cZoruzozSaveProfileProcess> gSaveProcess;
