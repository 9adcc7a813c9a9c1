/*
 * Takes the player from a start with missing base tables to the table collection. OnStart jumps to
 * Done if nothing is missing; otherwise OnWork goes through size query, question and one download
 * after another, with a single progress display for the set. Each missing table is found by
 * scanning the game object's list again from m_NextPosition. Normal end, error and cancel all meet
 * in End, which closes what is open, shows the collection only on success and releases ONPROGRESS.
 */
#include "Process/MEK/MEKStartupAppProcess.h"

#include <filesystem>

#include "GUI/GUI.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/QP/QPTableDownloader.h"
#include "Process/TOVOnlineOperationError.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "Game/TOVGame.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/ZIR2/ProgressWaitPopupScreen.h"
#include "base/log.h"
#include "buffered_string.h"
#include "platform_glue.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "table_path.h"

extern Qv::Log log_store;

bool cStartupPaidAppProcess::ONPROGRESS = false;

namespace {

// The base tables of the game object, in order.
template <class Visit>
void ForEachBaseTable(Visit visit)
{
    const cTOVGame::sBaseTables tables = cTOVGame::Get().GetBaseTables();
    // A null id list means no visits at all. The visitor gets the position and the context id, and
    // stops the walk by returning false.
    for (int i = 0; tables.ids && i < tables.count; ++i)
        if (!visit(i, tables.ids[i]))
            return;
}

// Null when the layer does not exist or is not a screen collection; callers test for it.
GUI::cGUIScreenCollection* Collection(const char* layerName)
{
    const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString(layerName));
    return dynamic_cast<GUI::cGUIScreenCollection*>(layer.get());
}

} // namespace

cStartupPaidAppProcess::cStartupPaidAppProcess() : PlatformLib::Process(Qv::PureString("cMEKStartupAppProcess"), true)
{
    ONPROGRESS = true;
}

cStartupPaidAppProcess::~cStartupPaidAppProcess()
{
    // End has already released the flag in the usual case. Clearing it again here could take it
    // away from a newer process that has set it since.
    if (!m_Ended)
        ONPROGRESS = false;
}

// Stops at the first known table that is not startable. An empty list therefore counts as
// complete.
bool cStartupPaidAppProcess::CheckBaseTables()
{
    bool present = true;
    ForEachBaseTable([&present](int, int contextId) {
        const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
        if (entry && !entry->IsStartable())
            present = false;
        return present;
    });
    return present;
}

bool cStartupPaidAppProcess::OnStart(double)
{
    // The first OnWork then returns true, and End shows the collection without any question.
    if (CheckBaseTables())
        m_Step = Done;
    return true;
}

// Returning true ends the process. A step that fails only sets an error code, and the last line
// turns that into the end.
bool cStartupPaidAppProcess::OnWork(double)
{
    switch (m_Step) {
    case Begin:
        // The query starts one frame later.
        m_Step = RequestSize;
        break;
    case RequestSize:
        StartSizeQuery();
        break;
    case AwaitSize:
        AwaitSizeAnswer();
        break;
    case ReadAnswer:
        ReadSizeAnswer();
        break;
    case FetchNextTable:
        // False means that no missing table is left from m_NextPosition on, which is the normal
        // end of the set.
        if (!FetchNext())
            return true;
        break;
    case TableFetched:
        // A failed download ends the process before TableDone, so it is not counted as fetched.
        if (HasError())
            return true;
        TableDone();
        break;
    case Done:
        return true;
    default:
        log_store.log_(Qv::LogWarning, "start-up download: unknown step %n; it ends", Qv::fs32(m_Step));
        return true;
    }
    return HasError();
}

void cStartupPaidAppProcess::StartSizeQuery()
{
    // The query object is a member because AwaitSizeAnswer polls its status over several frames
    // and End may have to stop it.
    m_SizeQuery.reset(new QPTableSizeDownloader());
    Qv::DynamicArray<int> tables;
    tables.add(2);
    tables.add(3);
    m_SizeQuery->getTablesSize(tables);
    m_Step = AwaitSize;
}

void cStartupPaidAppProcess::AwaitSizeAnswer()
{
    if (!m_SizeQuery)
        return;
    const int status = m_SizeQuery->m_status;
    // A failed query leads to the question too, so the player can still decide;
    // PopDownloadConfirmMsgBox uses a text without a figure when the size is below 1.
    if (status != QPTableSizeDownloader::Done && status != QPTableSizeDownloader::Failed)
        return;
    PopDownloadConfirmMsgBox(m_SizeQuery->m_size);
}

void cStartupPaidAppProcess::PopDownloadConfirmMsgBox(Qv::s64 size)
{
    PlatformLib::PPtr<cGUIMsgBoxProcess> box;
    if (size < 1) {
        box = PlatformLib::PPtr<cGUIMsgBoxProcess>(
            new cGUIMsgBoxProcess(Qv::PureString("DOWNLOAD_SIZE_WARNING"), 0, QuestionPriority, 0));
    } else {
        // Whole megabytes rounded down: a package under 1 MiB shows 0.
        BufferedUcs2 text;
        const BufferedUcs2 pattern = TLXStringTableText("DOWNLOAD_SIZE_WARNING_MB");
        // The size is at least 1 here, so the unsigned cast cannot make a negative size huge. For
        // example, 157,286,400 bytes shifted right by 20 bits show as 150.
        text.format(pattern.view(), Qv::fu64(Qv::u64(size) >> 20));
        box = PlatformLib::PPtr<cGUIMsgBoxProcess>(new cGUIMsgBoxProcess(text, 0, QuestionPriority, 0));
    }
    box->AddFunction(Qv::PureString("GUI_YES"), 0);
    box->AddFunction(Qv::PureString("GUI_NO"), 1);
    // m_Box holds this question first and possibly the fallback progress box later, so its users
    // cast it to the type they expect.
    m_Box = PlatformLib::PPtr<PlatformLib::Process>(box.Get());
    WaitForProcess(PlatformLib::ProcessReference(m_Box.Get()), PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                   PlatformLib::eProcessState::Finished);
    m_Step = ReadAnswer;
}

// Maps the closed question to the next step: result 0 (Yes) starts the download, any other result
// or a missing instance gives error -3, and a missing or failed box gives -4.
void cStartupPaidAppProcess::ReadSizeAnswer()
{
    auto* box = dynamic_cast<cGUIMsgBoxProcess*>(m_Box.Get());
    if (!box || box->HasError()) {
        // Closed without a button.
        SetError(-4);
        return;
    }
    const cGUIDefaultMsgBoxInstance* instance = box->GetInstance();
    if (instance && instance->m_Result == 0) {
        StartDownload();
        return;
    }
    SetError(-3);
}

void cStartupPaidAppProcess::StartDownload()
{
    // The counts start afresh, as the progress arithmetic and the scan in FetchNext depend on
    // them.
    m_TablesFetched = 0;
    m_NextPosition = 0;
    m_TablesToFetch = 0;
    // Only the packages of the base tables about to be fetched go: bought
    // tables and partial downloads stay.
    const Qv::String library = getLibraryPath();
    ForEachBaseTable([this, &library](int, int contextId) {
        const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
        if (!entry || entry->IsStartable())
            return true;
        ++m_TablesToFetch;
        Qv::String path;
        // The table is counted even if no path can be formed; only the removal is skipped then.
        if (!library.isEmpty() && joinPackageFilePath(library, entry->GetFileName(true), path)) {
            // With an error code argument, remove reports a failure there instead of throwing. A
            // package that does not exist is no error, so the download goes ahead either way.
            std::error_code error;
            std::filesystem::remove(std::string(path.chars(), size_t(path.length())), error);
        }
        return true;
    });
    // The tables may have become startable while the question was open. No progress display is
    // opened then.
    if (m_TablesToFetch == 0) {
        m_Step = Done;
        return;
    }
    GUI::cGUIScreenCollection* popups = Collection("PopupScreens");
    // The popup needs its screen in the PopupScreens layer; without it, the progress box below is
    // used. Only one of the two displays is created.
    if (popups && popups->FindScreenByName(Qv::PureString("ProgressPopupScreen")) != -1) {
        auto* popup = new cProgressWaitMBoxInstance(Qv::PureString("DOWNLOADCONTENT"));
        // Stored before the popup opens, because OnDownloadCancel_ accepts a cancel only from the
        // popup held here.
        m_ProgressPopup = PlatformLib::PPtr<cGUIMsgBoxInstance>(popup);
        popup->SetCancelable(Qv::PureString("GUI_CANCEL"),
                             cProgressWaitMBoxInstance::CancelCallback::create<&cStartupPaidAppProcess::OnDownloadCancel_>(
                                 this));
        cGUIMsgBoxHandler::Get()->OpenMsgBox(popup, 0);
    } else {
        auto* box = new cGUIProgressWaitMsgBox(Qv::Ucs2(TLXStringTableText("DOWNLOADING_TABLE")), 0.0f,
                                               ProgressPriority, 0);
        box->SetCancelable(Qv::PureString("GUI_CANCEL"),
                           cGUIWaitMsgBoxProcess::Function::create<&cStartupPaidAppProcess::OnDownloadCancel>(this));
        m_Box = PlatformLib::PPtr<PlatformLib::Process>(box);
    }
    m_Step = FetchNextTable;
}

// Starts the next download, or returns false if none is needed. With tables 1, 2 and 3 and only 2
// startable, the calls find position 0, then position 2, and the third call returns false.
bool cStartupPaidAppProcess::FetchNext()
{
    int found = -1;
    int position = -1;
    ForEachBaseTable([this, &found, &position](int index, int contextId) {
        if (index < m_NextPosition)
            return true;
        const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
        if (!entry || entry->IsStartable())
            return true;
        found = contextId;
        position = index;
        return false;
    });
    if (found < 0)
        return false;
    gActiveTableID = found;
    cZoruzozDownloadTableProcess::sParams params;
    params.m_tableContextID = found;
    params.m_noWaitBox = true;
    // The player has just confirmed the size of the whole set: a table's own
    // size question would ask the same again, and its Yes would seem to do
    // nothing.
    params.m_confirmSize = false;
    params.m_progressCallback = Qv::Delegate<void(float)>::create<&cStartupPaidAppProcess::OnDownloadUpdateTick>(this);
    m_Download = PlatformLib::PPtr<PlatformLib::Process>(cZoruzozDownloadTableProcess::Create(params));
    // Moves past this table before its result is known, so a table that is still not startable
    // after its download is not fetched again in an endless loop.
    m_NextPosition = position + 1;
    m_Step = TableFetched;
    WaitForProcess(PlatformLib::ProcessReference(m_Download.Get()), PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                   PlatformLib::eProcessState::Finished);
    return true;
}

// Counts the table first and then reports 0 for the next one. With two tables the display stands
// at 0.5 after the first: 0 / 2 + 0.5 * 1.
void cStartupPaidAppProcess::TableDone()
{
    ++m_TablesFetched;
    OnDownloadUpdateTick(0.0f);
    m_Step = FetchNextTable;
}

void cStartupPaidAppProcess::OnDownloadUpdateTick(float fraction)
{
    // Keeps the divisions below away from zero when no set has been counted.
    if (m_TablesToFetch <= 0)
        return;
    const float share = 1.0f / float(m_TablesToFetch);
    // Each table has an equal share, whatever its size. With three tables, one fetched and the
    // current one half done, the result is 0.5 / 3 + 1 / 3 = 0.5.
    m_LastProgress = fraction / float(m_TablesToFetch) + share * float(m_TablesFetched);
    if (auto* popup = dynamic_cast<cProgressWaitMBoxInstance*>(m_ProgressPopup.Get()))
        popup->UpdateProgress(m_LastProgress);
    else if (auto* box = dynamic_cast<cGUIProgressWaitMsgBox*>(m_Box.Get()))
        box->SetProgressState(m_LastProgress);
}

// Only the box currently held may cancel; a late call from another box is ignored. Cancel leads to
// OnCancel and so to End.
void cStartupPaidAppProcess::OnDownloadCancel(cGUIWaitMsgBoxProcess* box)
{
    if (box && box == m_Box.Get())
        Cancel();
}

void cStartupPaidAppProcess::OnDownloadCancel_(cGUIMsgBoxInstance* instance)
{
    if (instance && instance == m_ProgressPopup.Get())
        Cancel();
}

bool cStartupPaidAppProcess::OnStop(double)
{
    return End();
}

bool cStartupPaidAppProcess::OnCancel(double)
{
    return End();
}

bool cStartupPaidAppProcess::End()
{
    if (m_Ended)
        return true;
    // Set before anything is cancelled or closed, so that a second call, even one made during this
    // clean-up, returns at once.
    m_Ended = true;
    if (m_Box) {
        m_Box->Cancel();
        m_Box = PlatformLib::PPtr<PlatformLib::Process>();
    }
    if (m_Download) {
        // Its partial file stays for a later resume.
        m_Download->Cancel();
        m_Download = PlatformLib::PPtr<PlatformLib::Process>();
    }
    if (m_SizeQuery)
        m_SizeQuery->stopDownload();
    if (m_ProgressPopup) {
        cGUIMsgBoxHandler::Get()->CloseMsgBox(m_ProgressPopup.Get());
        m_ProgressPopup = PlatformLib::PPtr<cGUIMsgBoxInstance>();
    }
    // Only an end without error or cancel moves to another screen. CollectionScreen is preferred,
    // then KORTableCollectionScreen, and TableScreen is used if neither is found.
    if (!IsCanceled() && !HasError()) {
        if (GUI::cGUIScreenCollection* screens = Collection("Screens")) {
            const char* name = "TableScreen";
            if (screens->FindScreenByName(Qv::PureString("CollectionScreen")) != -1)
                name = "CollectionScreen";
            else if (screens->FindScreenByName(Qv::PureString("KORTableCollectionScreen")) != -1)
                name = "KORTableCollectionScreen";
            screens->NavToEntryPoint(Qv::PureString(name), EntryActivation, 0);
        }
    }
    // Released last, so that no new start-up process is made while this one is still closing its
    // displays.
    ONPROGRESS = false;
    return true;
}
