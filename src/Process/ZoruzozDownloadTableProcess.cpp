/*
 * Sends each download request to an installed factory function or, with none installed, reports
 * the call and returns a process that transfers nothing.
 */
#include "Process/ZoruzozDownloadTableProcess.h"

#include "Process/PlatformLib/CallObserver.h"
#include "base/format.h"
#include "base/purestring.h"
#include "platform_glue.h"

namespace {

cZoruzozDownloadTableProcess::Factory s_Factory = nullptr;

// What Create gives while no download is installed: it ends at its first
// step without an error.
class cRecordedDownloadTableProcess : public cZoruzozDownloadTableProcess {
public:
    explicit cRecordedDownloadTableProcess(const sParams& params) : cZoruzozDownloadTableProcess(params) {}
};

} // namespace

cZoruzozDownloadTableProcess::sParams::sParams() : m_downloadFolder(getLibraryPath()) {}

cZoruzozDownloadTableProcess::cZoruzozDownloadTableProcess(const sParams& params)
    : PlatformLib::Process(Qv::PureString("cZoruzozDownloadTableProcess"), true), m_Params(params)
{
}

cZoruzozDownloadTableProcess* cZoruzozDownloadTableProcess::Create(const sParams& params)
{
    // The factory's result goes back as it is, so an installed factory has to keep the promise
    // that Create never returns null.
    if (s_Factory)
        return s_Factory(params);
    // Table 7 with the progress box is reported as "cZoruzozDownloadTableProcess::Create 7 1".
    Qv::String text;
    text.format("cZoruzozDownloadTableProcess::Create %n %n", Qv::fs32(params.m_tableContextID),
                Qv::fs32(params.m_showProgress ? 1 : 0));
    PlatformLib::ReportCall(text);
    return new cRecordedDownloadTableProcess(params);
}

void cZoruzozDownloadTableProcess::SetFactory(Factory factory)
{
    s_Factory = factory;
}
