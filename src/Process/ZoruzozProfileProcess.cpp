/*
 * Loads and saves the profile file in two small step counters driven by OnWork. Each call returns
 * false until the one that touches the disk, which returns true whether it succeeded or not. The
 * outcome is then read from the error set, with the bytes in m_Data or the reason in m_WriteError.
 */
#include "Process/ZoruzozProfileProcess.h"

#include "Process/ProfileFileIO.h"
#include "base/format.h"
#include "base/log.h"
#include "shell_log.h"

PlatformLib::PPtr<cZoruzozLoadProfileProcess> gLoadProcess;
PlatformLib::PPtr<cZoruzozSaveProfileProcess> gSaveProcess;

Qv::String getProfileName()
{
    // Stays empty when there is no profile folder; both processes pass the name on without testing
    // it.
    Qv::String name;
    const Qv::String folder = getProfileFolder();
    if (folder.length() > 0)
        name.format("%n/profile.dat", folder);
    return name;
}

// ------------------------------------------------------------------ load

cZoruzozLoadProfileProcess::cZoruzozLoadProfileProcess()
    : PlatformLib::Process(Qv::PureString("cZoruzozLoadProfileProcess"), true)
{
}

cZoruzozLoadProfileProcess::~cZoruzozLoadProfileProcess() = default;

cZoruzozLoadProfileProcess* cZoruzozLoadProfileProcess::Create()
{
    return new cDefaultLoadProfileProcess();
}

cDefaultLoadProfileProcess::~cDefaultLoadProfileProcess() = default;

bool cDefaultLoadProfileProcess::OnWork(double)
{
    // Calls one to four raise m_Step from 0 to 4 and only wait. The fifth passes both tests,
    // raises it to 5 and reads; a later call finds 5 and does not read again.
    if (m_Step < 4) {
        ++m_Step;
        return false;
    }
    if (m_Step > 4)
        return false;
    ++m_Step;
    const Qv::String name = getProfileName();
    RCOReference<DataBuffer> data;
    const ProfileFiles::ReadResult result = ProfileFiles::ReadWholeFile(name, data);
    // Tested before the general failure below, which would otherwise report it as missing, that
    // is, as no saved profile.
    if (result == ProfileFiles::ReadResult::Unreadable) {
        log_shell.log_(Qv::LogWarning, "profile %n: there but not readable", name);
        SetError(kErrorUnreadable);
        return true;
    }
    if (result != ProfileFiles::ReadResult::Read) {
        SetError(kErrorMissing);
        return true;
    }
    m_Data = data;
    return true;
}

// ------------------------------------------------------------------ save

cZoruzozSaveProfileProcess::cZoruzozSaveProfileProcess(const RCOReference<DataBuffer>& data)
    : PlatformLib::Process(Qv::PureString("cZoruzozSaveProfileProcess"), true), m_Data(data)
{
}

cZoruzozSaveProfileProcess::~cZoruzozSaveProfileProcess() = default;

cZoruzozSaveProfileProcess* cZoruzozSaveProfileProcess::Create(const RCOReference<DataBuffer>& data, bool)
{
    return new cDefaultSaveProfileProcess(data);
}

cDefaultSaveProfileProcess::~cDefaultSaveProfileProcess() = default;

bool cDefaultSaveProfileProcess::OnWork(double)
{
    if (m_Step == 0) {
        m_Step = 1;
        return false;
    }
    if (m_Step != 1)
        return false;
    m_Step = 2;
    const Qv::String name = getProfileName();
    Qv::String error;
    // A null buffer never reaches the file: the comma expression stores a reason and yields false,
    // so it ends in kErrorWrite like a failed write.
    const bool written = m_Data ? ProfileFiles::WriteWholeFile(name, m_Data->GetData(), m_Data->GetSize(), error)
                                : (error = Qv::String(Qv::PureString("nothing to write")), false);
    if (!written) {
        m_WriteError = error;
        SetError(kErrorWrite);
    }
    return true;
}
