/*
 * Downloads the packages of a table and its group one after another, as a state machine. Each
 * OnWork runs one step: it takes a table from the list, reads the mirrors from the server's
 * configuration, may ask for the size and the player's consent, transfers the file and may rescan
 * the tables. Failures go through Fail, which records the error and whether a retry may be
 * offered; OnWork then moves to ErrorState, where a box can let the player retry. The steps share
 * m_DownloadParams: ParseGSConfig must fill in the mirrors before SetupTableNames adds the names
 * and a download starts.
 */
#include "Process/Store/SmartDownloadTableProcess.h"

#include <string>
#include <string_view>

#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/IphoneHTTPDownloadFileEx.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Events/Vocabulary/TableContentEvents.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/config.h"
#include "base/log.h"
#include "base/stdstring.h"
#include "net.h"
#include "preview_table_info.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "table_path.h"

namespace {

namespace Parameters = PlatformLib::GameServerTelemetryParameters;
using PlatformLib::HTTPDownloadFileExBase;

Qv::Log log_tabledownload(Qv::log, Qv::PureString("tabledownload"), Qv::LogNotice);

// While not empty, this replaces the country of the game-server connection in GetCountry; setting
// an empty text brings the connection's country back.
std::string s_CountryForTests;

// The path of a source file inside the tree: from its "src/" folder on.
std::string_view TreePath(const char* file)
{
    std::string_view path(file ? file : "");
    // The last "/src/" counts, so "/home/src/app/src/Process/A.cpp" gives "src/Process/A.cpp". A
    // path without that folder is cut down to its file name, which keeps build directories out of
    // the error texts.
    const size_t found = path.rfind("/src/");
    if (found != std::string_view::npos)
        return path.substr(found + 1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Encodes the box text for the event log, one to three bytes for each unit. For example 0xE9 is
// below 0x800, so it becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
std::string Utf8(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i) {
        const Qv::u16 unit = text[i];
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

BufferedUcs2 Buffered(const std::string& text)
{
    BufferedUcs2 out;
    out.setAsUtf8(text.data(), static_cast<Qv::s32>(text.size()));
    return out;
}

Qv::Ucs2 Text(const BufferedUcs2& text)
{
    return Qv::Ucs2(text);
}

Qv::Ucs2 KeyText(const char* key)
{
    return Text(TLXStringTableText(key));
}

// Letters, digits and "-._~" stay; every other byte becomes %XX.
std::string PercentEncoded(const std::string& name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        // The unsigned copy matters for bytes from 0x80 up: where char is signed they would be
        // negative, which isalnum does not accept and which would index outside the digit table. A
        // space (0x20) becomes "%20".
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 0xF];
        }
    }
    return out;
}

// A SHA-256 digest has 32 bytes, so its hex text has exactly 64 characters. Both letter cases
// pass; an empty or shortened text does not.
bool IsHexDigest(const Qv::PureString& text)
{
    if (text.length() != 64)
        return false;
    for (Qv::s32 i = 0; i < 64; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// The detail of a failed mirror download: its error code, its internal
// error code and text.
std::string DownloadFailureText(HTTPDownloadFileExBase& download)
{
    return "IntrenalError: [" + std::to_string(download.GetErrorCode()) + ";" +
           std::to_string(download.GetInternalError()) + "] " + Qv::stdString(download.GetInternalErrorString());
}

Qv::IString Interned(const std::string& text)
{
    return Qv::IString(Qv::PureString(text.data(), static_cast<Qv::s32>(text.size())));
}

} // namespace

// Fail and LogEvent record where they were called from, so calls go through these macros: __func__
// and __LINE__ written inside the two methods would name the methods themselves.
#define SMART_FAIL(source, code, detail, retry) Fail((source), (code), (detail), (retry), __func__, __LINE__)
#define SMART_LOG(event, detail) LogEvent((event), (detail), __func__, __LINE__)

cSmartDownloadTableProcess::cSmartDownloadTableProcess(const sParams& params) : cZoruzozDownloadTableProcess(params)
{
    m_DownloadParams.validation = 0;
    // The list of tables is filled here and not in OnStart. OnWork takes tables off its end, and a
    // retry may put the current one back.
    gTableInfoHolder.SetupSameGroupTableContextIDsForTable(m_Params.m_tableContextID, m_Tables);
}

cSmartDownloadTableProcess::~cSmartDownloadTableProcess()
{
    // The wait box's cancel button is bound to this object, so the button is disabled before the
    // box is closed and the object goes away.
    CancelTransfer();
    if (m_WaitBox) {
        m_WaitBox->DisableCancel();
        CloseWaitMsgBox(true);
    }
}

cZoruzozDownloadTableProcess* cSmartDownloadTableProcess::CreateSmart(const sParams& params)
{
    return new cSmartDownloadTableProcess(params);
}

// Gives the part before the first comma, so "DE,AT" gives "DE". Without a connection or a country
// the result is "-", and ParseGSConfig then falls back to the "OTHER" or "DEFAULT" group unless a
// group lists "-" itself.
Qv::String cSmartDownloadTableProcess::GetCountry()
{
    if (!s_CountryForTests.empty())
        return Qv::String(s_CountryForTests.data(), static_cast<Qv::s32>(s_CountryForTests.size()));
    const PlatformLib::GameServerConnection* connection = PlatformLib::GameServerConnection::GetFacadeConnection();
    if (!connection)
        return Qv::String("-");
    const std::string country = Qv::stdString(connection->GetLocation().GetCountry());
    const std::string first = country.substr(0, country.find(','));
    return first.empty() ? Qv::String("-") : Qv::String(first.data(), static_cast<Qv::s32>(first.size()));
}

void cSmartDownloadTableProcess::SetCountryForTests(const Qv::PureString& country)
{
    s_CountryForTests = Qv::stdString(country);
}

// --- the error list

void cSmartDownloadTableProcess::Fail(int source, int code, const std::string& detail, bool retry,
                                      const char* function, int line)
{
    // Builds a text such as "Error [1;-5: URL list is empty] in function ParseGSConfig in src/...
    // at line ...", with the colon and detail left out when the detail is empty. The same text
    // goes to the error list and to the log.
    std::string text = "Error [" + std::to_string(source) + ";" + std::to_string(code);
    if (!detail.empty())
        text += ": " + detail;
    text += "] in function " + std::string(function) + " in " + std::string(TreePath(__FILE__)) + " at line " +
            std::to_string(line);
    m_Errors.AddError(source, code, Buffered(text), false);
    log_tabledownload.log_(Qv::LogWarning, "table %n: %n", Qv::fs32(m_CurrentTable),
                           Qv::PureString(text.data(), static_cast<Qv::s32>(text.size())));
    // The latest call decides both the error code and whether a retry is offered, so when several
    // failures are recorded in a row their order matters.
    SetError(code);
    m_RetryAllowed = retry;
}

void cSmartDownloadTableProcess::LogEvent(int event, const std::string& detail, const char* function, int line)
{
    std::string text = "LogEvent ";
    if (detail.empty())
        text += std::to_string(event);
    else
        text += "[" + std::to_string(event) + ": " + detail + "]";
    text += " from function " + std::string(function) + " in " + std::string(TreePath(__FILE__)) + " at line " +
            std::to_string(line);
    // Events share the list with the errors but set no error code. When a download fails,
    // FireFinishedEvent therefore sends the steps that led there along with the failure, up to the
    // last ClearError.
    m_Errors.AddError(SourceLogEvent, event, Buffered(text), false);
}

// Makes the process fit for another try: besides the base error it empties the recorded list and
// resets the flags that would keep ProcessErrorState from showing a box for the next failure.
void cSmartDownloadTableProcess::ClearError()
{
    PlatformLib::Process::ClearError();
    m_Errors.Clear(true);
    m_CancelledByPlayer = false;
    m_ErrorBoxShown = false;
    m_RetryAllowed = true;
}

Qv::Ucs2 cSmartDownloadTableProcess::GetErrorMsg() const
{
    // A message stored in the error list wins. Without one, the text depends on whether there is
    // an internet connection at the moment of asking, not at the moment of the failure.
    if (!m_Errors.m_Message.isNull())
        return Text(m_Errors.m_Message);
    return KeyText(net.IsInternet() ? "DOWNLOAD_UNKNOWN_ERROR" : "GO_ONLINE");
}

Qv::Ucs2 cSmartDownloadTableProcess::GetDownloadErrorMsg(int)
{
    return KeyText("DOWNLOAD_ERROR_GENERAL");
}

// --- boxes

void cSmartDownloadTableProcess::PopWaitMsgBox(const Qv::PureUcs2& text, bool cancelable, bool forced)
{
    // The forced flag overrides m_noWaitBox. StartDownload uses it so that the progress box
    // appears even for a caller that wants no plain wait box.
    if (m_Params.m_noWaitBox && !forced)
        return;
    // An open box keeps its old text and only its cancel button is changed. Whoever needs a new
    // text must close the box first, as StartDownload does.
    if (!m_WaitBox)
        m_WaitBox = PlatformLib::PPtr<cGUIWaitMsgBoxProcess>(new cGUIWaitMsgBoxProcess(text, WaitBoxPriority, 0));
    if (cancelable)
        m_WaitBox->SetCancelable(
            Qv::PureString("MBCANCEL"),
            cGUIWaitMsgBoxProcess::Function::create<&cSmartDownloadTableProcess::OnWaitMsgBoxCancelButtonClicked>(
                this));
    else
        m_WaitBox->DisableCancel();
}

void cSmartDownloadTableProcess::CloseWaitMsgBox(bool immediately)
{
    cGUIWaitMsgBoxProcess::Release(m_WaitBox, immediately);
}

void cSmartDownloadTableProcess::OnWaitMsgBoxCancelButtonClicked(cGUIWaitMsgBoxProcess* box)
{
    // A click from a box that has since been replaced or closed must not cancel the download that
    // runs now.
    if (box != m_WaitBox.Get())
        return;
    m_WaitBox = PlatformLib::PPtr<cGUIWaitMsgBoxProcess>();
    // The flag and the error are set before Cancel, because OnStop reads them: with the flag set
    // it opens no error box for something the player asked for.
    m_CancelledByPlayer = true;
    SMART_LOG(4, "");
    SMART_FAIL(SourceFailure, sTLXErrorObject::CodeCanceled, "", false);
    Cancel();
}

void cSmartDownloadTableProcess::PopErrorMsgBox(bool retry)
{
    if (m_Params.m_noErrorBox)
        return;
    // Only one error box is kept at a time. The earlier one is invalidated before its pointer is
    // dropped, so ProcessErrorState can only read the answer of the newest.
    if (m_ErrorBox) {
        m_ErrorBox->Invalidate(false);
        m_ErrorBox = PlatformLib::PPtr<cGUIMsgBoxProcess>();
    }
    const Qv::Ucs2 text = GetErrorMsg();
    SMART_LOG(16, "Text:" + Utf8(text) + " Retry:" + (retry ? "True" : "False"));
    m_ErrorBox = PlatformLib::PPtr<cGUIMsgBoxProcess>(new cGUIMsgBoxProcess(text, 1, BoxPriority, 0));
    if (retry) {
        // The numbers are the results ProcessErrorState reads: 0 stands for "MBRETRY" or "MBOK", 1
        // for "MBCANCEL". Since 0 has two meanings, that method also checks m_RetryAllowed.
        m_ErrorBox->AddFunction(Qv::PureString("MBRETRY"), 0);
        m_ErrorBox->AddFunction(Qv::PureString("MBCANCEL"), 1);
    } else {
        m_ErrorBox->AddFunction(Qv::PureString("MBOK"), 0);
    }
    m_ErrorBoxShown = true;
}

void cSmartDownloadTableProcess::PopConfirmMsgBox()
{
    SMART_LOG(11, "");
    // Whole mebibytes, rounded down but at least 1: 5767168 bytes (5.5 MiB) are shown as 5, and
    // 300000 bytes as 1 instead of 0.
    Qv::u64 megabytes = m_BytesToFetch >> 20;
    if (megabytes < 1)
        megabytes = 1;
    BufferedUcs2 text;
    const BufferedUcs2 pattern = TLXStringTableText("DOWNLOAD_SIZE_WARNING_MB");
    text.format(pattern.view(), Qv::fu64(megabytes));
    m_ConfirmBox = PlatformLib::PPtr<cGUIMsgBoxProcess>(new cGUIMsgBoxProcess(text, 0, BoxPriority, 0));
    m_ConfirmBox->AddFunction(Qv::PureString("GUI_YES"), 0);
    m_ConfirmBox->AddFunction(Qv::PureString("GUI_NO"), 1);
    // The process waits until the box is finished, so ReadConfirmation runs when there is an
    // answer to read.
    WaitForProcess(PlatformLib::ProcessReference(m_ConfirmBox.Get()), PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eProcessState::Finished);
    m_Step = ReadConfirmation;
}

void cSmartDownloadTableProcess::ReadConfirmationAnswer()
{
    // The answer is read before the box is released, as the instance is reached through it. A
    // missing box or instance counts as -1, which is handled like "GUI_NO".
    const cGUIDefaultMsgBoxInstance* instance = m_ConfirmBox ? m_ConfirmBox->GetInstance() : nullptr;
    const int choice = instance ? instance->m_Result : -1;
    m_ConfirmBox = PlatformLib::PPtr<cGUIMsgBoxProcess>();
    // A box that went without a choice is no confirmation.
    if (choice == 0) {
        SMART_LOG(12, "");
        m_Confirmed = true;
        m_Step = BeginTransfer;
        return;
    }
    // A refusal is recorded as a cancellation. OnWork then moves to ErrorState, where the flag
    // ends the process without an error box.
    m_CancelledByPlayer = true;
    SMART_LOG(4, "");
    SMART_FAIL(SourceFailure, sTLXErrorObject::CodeCanceled, "", false);
}

// --- the process

bool cSmartDownloadTableProcess::OnStart(double)
{
    PopWaitMsgBox(KeyText("PLEASEWAIT"), true, false);
    // Clears what an earlier run may have left behind, above all m_Confirmed: a size accepted in
    // one run is no consent for the next.
    m_BytesToFetch = 0;
    m_Confirmed = false;
    m_LastProgress = 0.0f;
    m_UpdatePending = false;
    m_RetryAllowed = true;
    m_ErrorBoxShown = false;
    m_CancelledByPlayer = false;
    m_Step = NextTable;
    SMART_LOG(0, "");
    return true;
}

bool cSmartDownloadTableProcess::OnWork(double)
{
    // One step is done for each call, and false means there is more to do. The process ends in two
    // places here: when the list is empty, or when ProcessErrorState returns true.
    switch (m_Step) {
    case NextTable:
        if (m_Tables.getCount() == 0)
            return true;
        // Tables are taken from the end, so a list of 7, 8, 9 is worked through as 9, 8, 7.
        // ProcessErrorState relies on this when it appends a failed table to have it taken next.
        m_CurrentTable = m_Tables[m_Tables.getCount() - 1];
        m_Tables.removeAt(m_Tables.getCount() - 1);
        cZoruzozSmartTableDownloadStartedEvent(m_CurrentTable).Trigger();
        if (ParseGSConfig())
            m_Step = m_Params.m_confirmSize ? QueryMetaInfo : BeginTransfer;
        else
            m_Step = ErrorState;
        break;
    case QueryMetaInfo:
        // A size confirmed for an earlier table of the list covers the group;
        // a size only known (the earlier table was complete) is asked again
        // for this table's own bytes.
        if (m_Confirmed) {
            m_Step = BeginTransfer;
            break;
        }
        SMART_LOG(8, "");
        if (StartMetaInfoQuery()) {
            // The size query is waited for as a sub-process. The real transfer is not, because
            // OnWork has to keep running in Transferring to report its progress.
            WaitForProcess(PlatformLib::ProcessReference(m_Download.Get()), PlatformLib::eSubProcessFinishTask::None,
                           PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                           PlatformLib::eProcessState::Finished);
            m_Step = ReadMetaInfo;
        }
        break;
    case ReadMetaInfo:
        ParseMetaInfo();
        break;
    case ConfirmSize:
        PopConfirmMsgBox();
        break;
    case ReadConfirmation:
        ReadConfirmationAnswer();
        break;
    case BeginTransfer:
        StartDownload();
        break;
    case Transferring:
        ProcessDownload();
        break;
    case EndTransfer:
        FinishDownload();
        break;
    case TableDone:
        m_Step = NextTable;
        break;
    case ErrorState:
        return ProcessErrorState();
    default:
        log_tabledownload.log_(Qv::LogWarning, "unknown step %n; the download ends failed", Qv::fs32(m_Step));
        SetError(-30);
        break;
    }
    // The one place that turns an error from a step into ErrorState. The helpers therefore only
    // call Fail and may leave m_Step as it is.
    if (HasError())
        m_Step = ErrorState;
    return false;
}

bool cSmartDownloadTableProcess::OnCancel(double dt)
{
    return OnStop(dt);
}

bool cSmartDownloadTableProcess::OnStop(double)
{
    CancelTransfer();
    CloseWaitMsgBox(false);
    if (m_ConfirmBox) {
        m_ConfirmBox->Cancel();
        m_ConfirmBox = PlatformLib::PPtr<cGUIMsgBoxProcess>();
    }
    // Last chance to show an error that has had no box yet. It is opened without a retry button,
    // since the process is ending and will not read the answer.
    if (HasError() && !m_ErrorBoxShown && !m_CancelledByPlayer && !m_Params.m_noErrorBox)
        PopErrorMsgBox(false);
    SMART_LOG(HasError() ? 2 : 1, "");
    return true;
}

void cSmartDownloadTableProcess::CancelTransfer()
{
    if (!m_Download)
        return;
    // The local reference keeps the download alive during Cancel, while the cleared member makes a
    // second call return at once. OnStop and the destructor both come through here.
    PlatformLib::PPtr<HTTPDownloadFileExBase> download = m_Download;
    m_Download = PlatformLib::PPtr<HTTPDownloadFileExBase>();
    if (!download->IsEnded())
        download->Cancel();
}

// --- the configuration

bool cSmartDownloadTableProcess::ParseGSConfig()
{
    // Fills the mirrors, the fallback address and the switching limits for one table. It returns
    // false only after a Fail, and each of those forbids a retry, so a retry never reaches
    // BeginTransfer without a mirror list.
    SMART_LOG(5, "");
    // Each table's mirrors are its own: the list starts empty for every
    // table, so a later table of the list gets each mirror once.
    m_DownloadParams.mirrors.removeAll();
    m_DownloadParams.fallbackUrl = Qv::IString();
    const Qv::String text = cQGSOnlineConfigBase::Current().GetDownloadConfig();
    Qv::Config config;
    Qv::TextFileMessages messages;
    messages.setFileName(Qv::PureString("DataDownloadConfig_IOS"));
    if (!config.load(text, messages)) {
        SMART_FAIL(SourceFailure, -100, Qv::stdString(messages.getText()), false);
        return false;
    }
    const std::string country = Qv::stdString(GetCountry());
    const Qv::ConfigValue* urls = config.findConfigValue(Qv::PureString("Urls"));
    if (!urls) {
        SMART_FAIL(SourceFailure, sTLXErrorObject::CodeMissing, "Urls not found", false);
        return false;
    }
    // The player's country comes first, then "OTHER", then "DEFAULT". "OTHER" replaces a "DEFAULT"
    // found earlier, while "DEFAULT" fills only an empty place, so their order in the
    // configuration has no effect. If several groups name the country, the last one is taken.
    const Qv::Config* countryGroup = nullptr;
    const Qv::Config* otherGroup = nullptr;
    for (Qv::s32 i = 0; i < urls->getCount(); ++i) {
        const Qv::Config* group = (*urls)[i].getStruct();
        if (!group)
            continue;
        const Qv::ConfigValue* countries = group->findConfigValue(Qv::PureString("Countries"));
        for (Qv::s32 j = 0; countries && j < countries->getCount(); ++j) {
            const Qv::PureString code = (*countries)[j].getText();
            if (code.isNull())
                continue;
            if (code.equalsIgnoreCase(Qv::PureString(country.c_str(), static_cast<Qv::s32>(country.size()))))
                countryGroup = group;
            if (code.equalsIgnoreCase(Qv::PureString("OTHER")))
                otherGroup = group;
            else if (code.equalsIgnoreCase(Qv::PureString("DEFAULT")) && !otherGroup)
                otherGroup = group;
        }
    }
    const Qv::Config* chosen = countryGroup ? countryGroup : otherGroup;
    // Paths on our game server's web side while the client settings name no
    // game server (offline, the program's own defaults): left out without a
    // line each; the empty list below says why.
    int withoutServer = 0;
    if (chosen) {
        const Qv::ConfigValue* mirrors = chosen->findConfigValue(Qv::PureString("Default"));
        // The device id travels with every request: https or nothing. A path
        // is on our game server's web side, wherever the client settings put
        // it.
        for (Qv::s32 i = 0; mirrors && i < mirrors->getCount(); ++i) {
            const Qv::PureString entry = (*mirrors)[i].getText();
            if (entry.isEmpty())
                continue;
            Qv::String url;
            if (!PlatformLib::ResolveServerAddress(entry, url)) {
                if (entry[0] == '/' && PlatformLib::IsServerAddressEntry(entry) &&
                    PlatformLib::GetGameServerWebOrigin().isEmpty()) {
                    ++withoutServer;
                    continue;
                }
                log_tabledownload.log_(Qv::LogWarning,
                                       "DataDownloadConfig_IOS: mirror %n is no https address, or no game server is "
                                       "named for its path; skipped",
                                       entry);
                continue;
            }
            m_DownloadParams.mirrors.add(Qv::IString(url));
            SMART_LOG(6, "URL: " + Qv::stdString(url));
        }
        // The fallback is optional: an address that cannot be resolved is logged and left empty,
        // and the download goes on with the mirrors.
        const Qv::PureString fallback = chosen->findValue(Qv::PureString("Fallback"));
        Qv::String fallbackUrl;
        if (!fallback.isEmpty() && !PlatformLib::ResolveServerAddress(fallback, fallbackUrl)) {
            log_tabledownload.log_(Qv::LogWarning,
                                   "DataDownloadConfig_IOS: fallback %n is no https address, or no game server is "
                                   "named for its path; skipped",
                                   fallback);
        } else if (!fallback.isEmpty()) {
            m_DownloadParams.fallbackUrl = Qv::IString(fallbackUrl);
        }
        SMART_LOG(7, "Fallback URL: " + Qv::stdString(m_DownloadParams.fallbackUrl));
    }
    m_DownloadParams.testInterval = static_cast<int>(Parameters::ParameterTestInterval().Get());
    const long long minBefore = Parameters::ParameterMinBeforeFallback().Get();
    const long long minSwitch = Parameters::ParameterMinToSwitchBack().Get();
    // The settings are signed. A negative value becomes 0, as a plain cast to unsigned would turn
    // -1 into 4294967295.
    m_DownloadParams.fallbackThreshold = minBefore > 0 ? static_cast<Qv::u32>(minBefore) : 0;
    m_DownloadParams.switchBackThreshold = minSwitch > 0 ? static_cast<Qv::u32>(minSwitch) : 0;
    // Also reached when no group fits the country. A fallback address alone is not enough: without
    // at least one mirror the table fails with -5.
    if (m_DownloadParams.mirrors.getCount() == 0) {
        SMART_FAIL(SourceFailure, -5,
                   withoutServer > 0 ? "URL list is empty (no game server is named for its paths)" : "URL list is empty",
                   false);
        return false;
    }
    return true;
}

// --- names and paths

bool cSmartDownloadTableProcess::SetupTableNames(bool retryWhenMissing)
{
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_CurrentTable);
    if (!entry) {
        SMART_FAIL(SourceFailure, sTLXErrorObject::CodeMissing, "Table " + std::to_string(m_CurrentTable) + " not found",
                   false);
        // The second call adds no detail; it is there to turn the retry on, as the last Fail
        // decides. The checks below leave it off, for a digest or file name in the catalogue would
        // be the same on the next try.
        if (retryWhenMissing)
            SMART_FAIL(SourceFailure, sTLXErrorObject::CodeMissing, "", true);
        return false;
    }
    // A table without preview data has no digest and is refused here, so no download is started
    // without a digest to pass along.
    const Qv::PureString digest = entry->preview ? Qv::PureString(entry->preview->SHA256) : Qv::PureString("");
    if (!IsHexDigest(digest)) {
        SMART_FAIL(SourceFailure, sTLXErrorObject::CodeMissing,
                   "Table " + std::to_string(m_CurrentTable) + " has no digest", false);
        return false;
    }
    const Qv::String fileName = entry->GetFileName(true);
    Qv::String local;
    // A table that can already be started is downloaded to its present package file; any other
    // goes into the download folder under its own file name. The name must be plain in both cases,
    // because it also becomes part of the request.
    if (entry->IsStartable())
        local = tablePackageFileOf(entry->GetDataPath());
    const bool plain = isPlainPackageFileName(fileName);
    if (plain && local.isEmpty())
        joinPackageFilePath(m_Params.m_downloadFolder, fileName, local);
    if (!plain || local.isEmpty()) {
        SMART_FAIL(SourceFailure, sTLXErrorObject::CodeMissing,
                   "Table " + std::to_string(m_CurrentTable) + " has an invalid file name", false);
        return false;
    }
    // Only the name sent to the server is percent-encoded. The destination is a local path and
    // keeps the name as it is.
    m_DownloadParams.fileName = Interned(PercentEncoded(Qv::stdString(fileName)));
    m_DownloadParams.destination = Qv::IString(local);
    m_DownloadParams.sha256 = Qv::IString(digest);
    m_DownloadParams.validation = 0;
    m_UpdatePending = !entry->hasLocalData || entry->IsUpdateAvailable();
    return true;
}

bool cSmartDownloadTableProcess::StartMetaInfoQuery()
{
    if (!SetupTableNames(false))
        return false;
    // With 0 the request only asks for the sizes and is expected to end with ResultMetaOnly;
    // StartDownload sets 1 to fetch the file. Both use the same parameter object, so each must set
    // the value itself.
    m_DownloadParams.download = 0;
    m_Download = PlatformLib::PPtr<HTTPDownloadFileExBase>(new PlatformLib::IphoneHTTPDownloadFileEx(m_DownloadParams));
    return true;
}

bool cSmartDownloadTableProcess::StartDownload()
{
    if (!SetupTableNames(true))
        return false;
    m_DownloadParams.download = 1;
    SMART_LOG(13, "Params: " + Qv::stdString(m_DownloadParams.fileName) + " -> " +
                      Qv::stdString(m_DownloadParams.destination));
    m_Download = PlatformLib::PPtr<HTTPDownloadFileExBase>(new PlatformLib::IphoneHTTPDownloadFileEx(m_DownloadParams));
    if (m_Params.m_showProgress) {
        // The "PLEASEWAIT" box has to go first, since PopWaitMsgBox would otherwise keep it with
        // its old text.
        CloseWaitMsgBox(true);
        Qv::Ucs2 text = KeyText("DOWNLOADING_TABLE");
        if (m_Params.m_showTableName) {
            const Qv::SharedPointer<cTableInfoBase> entry =
                gTableInfoHolder.FindTableInfoPtrByContextID(m_CurrentTable);
            const Qv::Ucs2 name = entry ? entry->GetName() : Qv::Ucs2();
            BufferedUcs2 named;
            named.format(Qv::PureString("%n\n\n%n"), name, text);
            text = Text(named);
        }
        PopWaitMsgBox(text, true, true);
        // Parameter 0 is the percentage in the text. It must be added before ProcessDownload
        // changes it.
        if (m_WaitBox)
            m_WaitBox->AddParam(Qv::fs32(0));
    }
    m_LastProgress = 0.0f;
    m_Step = Transferring;
    return true;
}

// --- the size answer

void cSmartDownloadTableProcess::ParseMetaInfo()
{
    SMART_LOG(9, "");
    // The member is emptied before the result is looked at, so the finished query cannot be taken
    // for a running transfer by a later step or by CancelTransfer.
    PlatformLib::PPtr<HTTPDownloadFileExBase> query = m_Download;
    m_Download = PlatformLib::PPtr<HTTPDownloadFileExBase>();
    const unsigned result = query ? query->GetResult() : 0;
    switch (result) {
    case HTTPDownloadFileExBase::ResultMetaOnly: {
        const Qv::u64 total = query->GetTotalSize();
        const Qv::u64 resume = query->GetResumeOffset();
        // Only the missing part counts: with 100 MB in total and 40 MB already there, 60 MB are
        // asked for. The comparison keeps the unsigned difference from wrapping when the resume
        // offset is not below the total.
        m_BytesToFetch = total > resume ? total - resume : 0;
        m_Step = ConfirmSize;
        break;
    }
    case HTTPDownloadFileExBase::ResultUpToDate:
        m_Step = TableDone;
        SMART_LOG(10, "");
        if (!m_UpdatePending && !m_Params.m_noCatalogueRefresh)
            Rescan();
        break;
    case HTTPDownloadFileExBase::ResultCancelled:
        // With this flag ProcessErrorState ends the process without asking, so the retry allowed
        // below is not offered.
        m_CancelledByPlayer = true;
        SMART_FAIL(SourceFailure, sTLXErrorObject::CodeCanceled, "Meta info download canceled", true);
        break;
    case HTTPDownloadFileExBase::ResultFailed:
        SMART_FAIL(SourceDownload, -10, DownloadFailureText(*query), true);
        break;
    default:
        SMART_FAIL(SourceFailure, sTLXErrorObject::CodeUnexpectedState, "Unhandled state: " + std::to_string(result),
                   true);
        break;
    }
}

// --- the transfer

void cSmartDownloadTableProcess::ProcessDownload()
{
    // Without a download there is nothing to poll. FinishDownload then sees result 0 and reports
    // an unexpected state.
    if (!m_Download) {
        m_Step = EndTransfer;
        return;
    }
    const unsigned total = m_Download->GetTotalSize();
    const bool finished = m_Download->GetState() == PlatformLib::eProcessState::Finished;
    // The total is 0 until the size is known; skipping the report then avoids a division by zero.
    if (total != 0) {
        float fraction = static_cast<float>(m_Download->GetDownloadSize()) / static_cast<float>(total);
        const bool whole = finished && !m_Download->HasError();
        if (whole)
            fraction = 1.0f;
        // Each whole percent, and the end however near the last report: the
        // bar never stops short of full.
        if (fraction - m_LastProgress >= 0.01f || (whole && m_LastProgress < 1.0f)) {
            m_LastProgress = fraction;
            if (m_Params.m_showProgress && m_WaitBox)
                m_WaitBox->ChangeParam(0, Qv::fs32(static_cast<Qv::s32>(fraction * 100.0f)));
            if (m_Params.m_progressCallback)
                m_Params.m_progressCallback(fraction);
        }
    }
    if (finished) {
        SMART_LOG(14, "Result: (" + std::to_string(m_Download->GetResult()) + ") " +
                          std::to_string(m_Download->GetErrorCode()));
        m_Step = EndTransfer;
    }
}

void cSmartDownloadTableProcess::FinishDownload()
{
    SMART_LOG(15, "");
    PlatformLib::PPtr<HTTPDownloadFileExBase> download = m_Download;
    m_Download = PlatformLib::PPtr<HTTPDownloadFileExBase>();
    const unsigned result = download ? download->GetResult() : 0;
    switch (result) {
    case HTTPDownloadFileExBase::ResultDone:
        if (!m_Params.m_noCatalogueRefresh)
            Rescan();
        m_Step = TableDone;
        break;
    case HTTPDownloadFileExBase::ResultUpToDate:
        SMART_LOG(10, "");
        if (!m_UpdatePending && !m_Params.m_noCatalogueRefresh)
            Rescan();
        m_Step = TableDone;
        break;
    case HTTPDownloadFileExBase::ResultCancelled:
        // A cancellation from the wait box has already been recorded with its own error, so it is
        // not entered a second time.
        if (!m_CancelledByPlayer) {
            m_CancelledByPlayer = true;
            SMART_FAIL(SourceFailure, sTLXErrorObject::CodeCanceled, "Download canceled", true);
        }
        break;
    case HTTPDownloadFileExBase::ResultFailed: {
        SMART_FAIL(SourceDownload, -10, DownloadFailureText(*download), true);
        // Two entries are made: the first keeps the technical detail under -10, the second carries
        // the general text for the player. The code of the process becomes -30, and that is what
        // the finished event reports.
        const Qv::Ucs2 message = GetDownloadErrorMsg(-30);
        BufferedUcs2 buffered;
        buffered.set(message.units(), message.length());
        m_Errors.AddError(SourceFailure, -30, buffered, true);
        SetError(-30);
        m_RetryAllowed = true;
        break;
    }
    default:
        SMART_FAIL(SourceFailure, sTLXErrorObject::CodeUnexpectedState, "Unhandled state: " + std::to_string(result),
                   true);
        break;
    }
    FireFinishedEvent();
}

void cSmartDownloadTableProcess::FireFinishedEvent()
{
    // Must run after the result has been turned into an error or none, since it reads the code and
    // the list from there. A success is sent as code 0 with an empty text.
    std::string text;
    if (HasError()) {
        const BufferedString json = m_Errors.ToJSON();
        text.assign(json.chars(), static_cast<size_t>(json.length()));
    }
    cZoruzozSmartTableDownloadFinishedEvent(m_CurrentTable, HasError() ? GetErrorCode() : 0, text).Trigger();
}

// With m_noCatalogueRefresh set the callers skip this, and a finished download does not update the
// table holder from here.
void cSmartDownloadTableProcess::Rescan()
{
    refreshFsTableInfo();
    gTableInfoHolder.Update();
}

// --- failures

bool cSmartDownloadTableProcess::ProcessErrorState()
{
    // The first call opens the box and returns false; the following calls poll it until it is
    // answered. When no box is wanted, the player cancelled or one was already shown, the process
    // ends at once.
    if (!m_ErrorBox) {
        if (m_Params.m_noErrorBox || m_CancelledByPlayer || m_ErrorBoxShown)
            return true;
        PopErrorMsgBox(m_RetryAllowed);
        return false;
    }
    const cGUIDefaultMsgBoxInstance* instance = m_ErrorBox->GetInstance();
    // A box pushed aside by a more urgent one is still waiting for its answer.
    if ((!instance || !instance->IsCloseEventValid()) && !m_ErrorBox->IsEnded())
        return false;
    // Choice 0 is also the "MBOK" of a box without retry, so it restarts the work only while
    // m_RetryAllowed is set. ClearError sets that flag again, which is why it is called after this
    // test.
    const int choice = instance ? instance->m_Result : -1;
    // A box that closed without a choice ends the process like "MBCANCEL".
    if (choice == 0 && m_RetryAllowed) {
        SMART_LOG(3, "");
        ClearError();
        m_ErrorBox = PlatformLib::PPtr<cGUIMsgBoxProcess>();
        // Going back through NextTable reads the configuration again and repeats the size
        // question. Once the size is confirmed, or when none is asked for, the transfer starts
        // again directly with the mirrors already read.
        if (m_Params.m_confirmSize && !m_Confirmed && m_CurrentTable != -1) {
            // Before the confirmation the failed table is asked for again.
            m_Tables.add(m_CurrentTable);
            m_Step = NextTable;
        } else {
            m_Step = BeginTransfer;
        }
        return false;
    }
    SMART_LOG(4, "");
    // Giving up counts as a cancellation, so OnStop does not open another box for the same error.
    m_CancelledByPlayer = true;
    return true;
}
