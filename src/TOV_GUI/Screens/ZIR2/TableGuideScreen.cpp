/*
 * Runs the rule book over a live game by borrowing the table: the game's state goes into a save
 * job's buffer, the table plays its guide, and a load job puts the buffer back on closing.
 * StartActivation and Deactivate start the work, while OnActivate and OnDeactivate are polled and
 * answer false until the jobs and the window clip are done. m_Running spans the time from the save
 * to the final Deactivated, and m_Started the time in which page changes reach the table.
 * m_LastDeactivation tells a covered book, which keeps its state, from a closed one.
 */
#include "TOV_GUI/Screens/ZIR2/TableGuideScreen.h"

#include <algorithm>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/Events/ScreenEvents.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "base/format.h"
#include "base/log.h"
#include "base/matrix.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "scene/camera.h"
#include "scene/transformablekinds.h"
#include "string_table.h"
#include "table_info.h"
#include "table_info_holder.h"

namespace {

using TOVScreenClips::BindOptional;
using TOVScreenClips::IsPlaying;
using TOVScreenClips::Player;

const Qv::PureString kJobQueue("Default");
const Qv::PureString kRuleSheetTitle("RULESHEET");
constexpr int kGuideLayout = 2;

// The short name of the running table: the catalogue's entry, else what
// the game itself knows of its table.
Qv::String RunningShortName(const cRunningTableGame& game)
{
    // The catalogue entry wins only if it has a non-empty short name; otherwise the game's own
    // table info is used, and without that the result is an empty string.
    const Qv::SharedPointer<cTableInfoBase> entry =
        gTableInfoHolder.FindTableInfoPtrByContextID(game.GetRunningTableID());
    if (entry) {
        Qv::String name = entry->GetShortName();
        if (!name.isEmpty())
            return name;
    }
    const TableInfo* info = game.GetRunningTableInfo();
    return info ? info->shortName : Qv::String();
}

} // namespace

RTI_DEFINE_CLASS(cTableGuideScreen)
void cTableGuideScreen::InitClass(cClassRTIBase* rti, cTableGuideScreen* p) { rti->AddParent<cBookScreen>(p); }

cTableGuideScreen::cTableGuideScreen() { m_Guide = true; }

cTableGuideScreen::~cTableGuideScreen()
{
    // A screen that goes while it holds the table gives the input back.
    ReleaseTableInput();
}

bool cTableGuideScreen::FillForRunningTable(cBookScreen& book)
{
    const cRunningTableGame* game = cRunningTableGame::Get();
    if (!game) {
        GUI::log_gui.log_(Qv::LogWarning, Qv::PureString("table guide: no table runs; the rule sheet stays empty"));
        book.SetInfo(Qv::PureString(), Qv::PureString(), nullptr, kRuleSheetTitle, kGuideLayout, kGuideLayout);
        return false;
    }
    const Qv::String shortName = RunningShortName(*game);
    Qv::EmbeddedString<BookInfo::KeyCapacity> key;
    key.format(Qv::PureString("HTP_%n"), Qv::fstring(shortName));
    // Only ASCII a to z is raised, independent of any locale, and other bytes pass unchanged: a
    // short name "Abc1" gives "HTP_ABC1". The key has already been cut to its capacity by then.
    std::string upper(key.view().chars(), size_t(key.view().length()));
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    book.SetInfo(Qv::PureString(), Qv::PureString(upper.c_str()), StringTable::sInstance, kRuleSheetTitle, kGuideLayout, kGuideLayout);
    return true;
}

// The corners are sorted first, so a mirrored or turned window still gives a positive size.
// Corners (300, 50) and (100, 200) become left 99, top 49, right 301, bottom 201, and so the
// viewport {99, 49, 202, 152}. Right and bottom are not limited to the display size.
cTableGuideScreen::sViewport cTableGuideScreen::ViewportFromCorners(int column0, int row0, int column1, int row1)
{
    int left = std::min(column0, column1) - 1;
    int top = std::min(row0, row1) - 1;
    int right = std::max(column0, column1) + 1;
    int bottom = std::max(row0, row1) + 1;
    if (left <= 0)
        left = 0;
    if (top <= 0)
        top = 0;
    if (right <= 0)
        right = 0;
    if (bottom <= 0)
        bottom = 0;
    // A window wholly left of or above the display has both its edges clamped to 0 and fails this
    // test: columns -50 and -10 become -51 and -9, then 0 and 0.
    if (right > left && bottom > top)
        return sViewport{left, top, right - left, bottom - top};
    return sViewport{-2, -2, 1, 1};
}

// Device x runs from -1 at the left to 1 at the right, and y is flipped because rows count
// downwards. On 1920 by 1080 the point (0, 0.5) lands on column 960, row 270.
void cTableGuideScreen::PixelOf(float x, float y, int displayWidth, int displayHeight, int& column, int& row)
{
    // Far outside the display the pixel is held at a size an int keeps.
    const auto clampToInt = [](float v) { return int(std::clamp(v, -1.0e8f, 1.0e8f)); };
    column = clampToInt((x + 1.0f) * 0.5f * float(displayWidth));
    row = clampToInt((1.0f - y) * 0.5f * float(displayHeight));
}

// ---------------------------------------------------------------------------
// Initialisation

void cTableGuideScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cBookScreen::OnInitialize(repository);
    m_CurrentPage = -1;
    m_Running = false;
}

void cTableGuideScreen::SetupNodes()
{
    cBookScreen::SetupNodes();
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    BindOptional(m_WindowAnim, movie, "Root.WindowAnim");
    BindOptional(m_WindowArea, movie, "Root.Window.Area");
    BindOptional(m_ViewPanel, movie, "Root.Window.ViewPanel");
}

// ---------------------------------------------------------------------------
// Opening

void cTableGuideScreen::Activate(int param)
{
    // The book has to be filled before the base class activates, so that it opens with the running
    // table's chapters.
    if (param == RunningTableParam)
        FillForRunningTable(*this);
    cBookScreen::Activate(param);
}

void cTableGuideScreen::StartActivation()
{
    // The panel stays hidden until OnActivate has got through all its waits.
    m_ViewPanel.Hide();
    // Coming back from a covering screen with the table still held skips the whole block below. A
    // second save there would store the guide's state over the player's game.
    const bool covered = m_LastDeactivation == ReactivationParam;
    if (!(covered && m_Running)) {
        // Covered, but no longer holding the table: the old parameter is cleared so that
        // OnActivate takes the full start and not the return path.
        if (covered)
            m_LastDeactivation = 0;
        m_SaveJob = RCOReference<SaveTableJob>(new SaveTableJob);
        m_SaveJob->Start(kJobQueue);
        ++m_SaveCount;
        BlockTableInput();
        // Both pages are reset before the base class's StartActivation, so a page it selects from
        // there on is kept as the request.
        m_CurrentPage = -1;
        m_RequestedPage = -1;
        m_Running = true;
    }
    PlayWindowClip(WindowOpenClip);
    cBookScreen::StartActivation();
}

// Polled until it returns true. The base class is asked first, so it advances on every call even
// while the window clip is still playing.
bool cTableGuideScreen::OnActivate(float dt)
{
    if (!cBookScreen::OnActivate(dt) || IsWindowPlaying())
        return false;
    // The guide must not start before the save is over, or the buffer could catch the table
    // already in guide mode. A cancelled job also ends the wait.
    if (m_SaveJob && !m_SaveJob->IsFinished() && !m_SaveJob->IsCancelled())
        return false;
    cRunningTableGame* game = cRunningTableGame::Get();
    // A fresh opening hands the saved buffer to the game and starts the guide. On return from a
    // covering screen the guide is not started again; the table's GUI is hidden and the guide flag
    // set once more.
    if (m_LastDeactivation != ReactivationParam) {
        if (game && m_SaveJob && m_SaveJob->GetBuffer())
            game->HoldTableGuideState(m_SaveJob->GetBuffer().Get());
        StartTableGuide();
    } else if (game) {
        if (cGUIPauseMenuObject* menu = game->GetRunningPauseMenu())
            menu->HideTableGUI();
        game->SetTableGuideRunning(true);
    }
    m_Started = true;
    // A page already shown before covering is shown again; otherwise the page noted by
    // OnSetActivePage during the wait is taken. If page 3 was chosen while the save ran,
    // m_RequestedPage is 3 and becomes the current page here.
    if (m_CurrentPage >= 0) {
        SetActiveGuidePage(m_CurrentPage);
    } else if (m_RequestedPage >= 0) {
        m_CurrentPage = m_RequestedPage;
        SetActiveGuidePage(m_CurrentPage);
    }
    m_ViewPanel.Show();
    return true;
}

void cTableGuideScreen::OnSetActivePage(int page)
{
    cBookScreen::OnSetActivePage(page);
    // Until the guide runs, the page is only remembered, the latest one winning, and OnActivate
    // applies it.
    if (!m_Started) {
        m_RequestedPage = page;
        return;
    }
    // While a load is putting the game back, a page change is dropped, since it would alter the
    // table under the job.
    if (m_LoadJob && !m_LoadJob->IsFinished())
        return;
    // Selecting the page already shown does nothing, so its guide does not start over.
    if (page != m_CurrentPage) {
        SetActiveGuidePage(page);
        m_CurrentPage = page;
    }
}

// ---------------------------------------------------------------------------
// The table's viewport

bool cTableGuideScreen::UpdateTableViewport()
{
    cGUIQVRectangleAreaNode* area = m_WindowArea.IsValid() ? m_WindowArea.AsArea() : nullptr;
    // The screen collection's GUI camera; a layer without one draws the
    // movie with its own scene's.
    Qv::Fp::Camera* camera = m_Collection ? m_Collection->GetCamera() : nullptr;
    if (!camera && m_Screen && m_Screen->GetMovie())
        camera = GUI::cGUIScreenCollection::SceneCamera(m_Screen->GetMovie()->GetScene());
    if (!area || !camera)
        return false;
    const float width = area->GetWidth();
    const float height = area->GetHeight();
    // Without a rectangle the identity matrix stands in, which centres the window at the origin at
    // its plain size.
    Qv::Matrix_float world = Qv::Matrix_float::identity;
    if (const Qv::Fp::Transformable_MaxRectangle* rectangle = area->GetRectangle())
        world = rectangle->getWorldMatrix();
    // Half the window's diagonal in world space. Taking it from the world matrix's axes carries
    // the node's scale and rotation along; the centre minus and plus this vector gives two
    // opposite corners.
    const Qv::Vector3_float half = world.getAxisY() * (0.5f * height) + world.getAxisX() * (0.5f * width);
    const Qv::Point3_float position = world.getTranslation();
    const Qv::Point3_float corner0(position.x - half.x, position.y - half.y, position.z - half.z);
    const Qv::Point3_float corner1(position.x + half.x, position.y + half.y, position.z + half.z);
    const Qv::Point3_float device0 = camera->project(corner0);
    const Qv::Point3_float device1 = camera->project(corner1);
    int column0 = 0, row0 = 0, column1 = 0, row1 = 0;
    PixelOf(device0.x, device0.y, displayManager.m_Width, displayManager.m_Height, column0, row0);
    PixelOf(device1.x, device1.y, displayManager.m_Width, displayManager.m_Height, column1, row1);
    const sViewport viewport = ViewportFromCorners(column0, row0, column1, row1);
    SetTableViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    return true;
}

void cTableGuideScreen::OnPreRender()
{
    // Recomputed before each rendering while the table is held, so the viewport follows the window
    // as its clips move it.
    if (m_Running)
        UpdateTableViewport();
}

void cTableGuideScreen::OnResolutionChanged()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    if (m_Running && movie && movie->IsShown() && IsScreenActive())
        UpdateTableViewport();
}

// ---------------------------------------------------------------------------
// Closing

void cTableGuideScreen::Deactivate(int param)
{
    cBookScreen::Deactivate(param);
    m_LastDeactivation = param;
    PlayWindowClip(WindowCloseClip);
    // Covered only: the save job, the guide page and the blocked input all stay for the return.
    if (param == ReactivationParam)
        return;
    m_Started = false;
    cRunningTableGame* game = cRunningTableGame::Get();
    // While the save is still running OnActivate has not got as far as StartTableGuide, so there
    // is no guide to stop and no state to put back.
    if (m_SaveJob && !m_SaveJob->IsFinished()) {
        m_SaveJob->Cancel();
        m_SaveJob = RCOReference<SaveTableJob>();
        return;
    }
    m_ViewPanel.Hide();
    // The guide ends and the game's pointer to the buffer is cleared before the load starts and
    // before m_SaveJob is let go below.
    StopTableGuide();
    if (game)
        game->HoldTableGuideState(nullptr);
    if (m_SaveJob && m_SaveJob->GetBuffer()) {
        m_LoadJob = RCOReference<LoadTableJob>(new LoadTableJob(m_SaveJob->GetBuffer()));
        m_LoadJob->Start(kJobQueue);
    } else if (game) {
        GUI::log_gui.log_(Qv::LogInfo, Qv::PureString("table guide: no saved game; the table starts again"));
        RestartTable_(false);
    }
    m_SaveJob = RCOReference<SaveTableJob>();
}

void cTableGuideScreen::FinishLoad()
{
    // The result is read before the reference is dropped, as the job may go with it.
    const bool restored = m_LoadJob->WasRestored();
    m_LoadJob = RCOReference<LoadTableJob>();
    if (restored) {
        ++m_RestoreCount;
        return;
    }
    // A state the table refuses would leave the game half restored.
    if (cRunningTableGame::Get()) {
        GUI::log_gui.log_(Qv::LogWarning,
                          Qv::PureString("table guide: the table refused the saved game; the table starts again"));
        RestartTable_(false);
    }
}

// Holds the screen until the load has finished or been cancelled and FinishLoad has dealt with the
// result. Only then is the base class's own closing polled, together with the window clip.
bool cTableGuideScreen::OnDeactivate(float dt)
{
    if (m_LoadJob) {
        if (!m_LoadJob->IsFinished() && !m_LoadJob->IsCancelled())
            return false;
        FinishLoad();
    }
    return cBookScreen::OnDeactivate(dt) && !IsWindowPlaying();
}

void cTableGuideScreen::Deactivated()
{
    // The viewport and the input are given back only on a real close. As OnDeactivate waits for
    // the load, the player gets no control of a half-restored table.
    if (m_LastDeactivation != ReactivationParam && m_Running) {
        ResetTableViewport();
        ReleaseTableInput();
        m_Running = false;
    }
    cBookScreen::Deactivated();
}

void cTableGuideScreen::OnDefaultBack()
{
    // With another screen beneath, back goes one step down the stack. As the last screen it leaves
    // the pause menu and resumes the game, and without a running table it does nothing.
    if (m_Collection && m_Collection->GetStack().getCount() > 1) {
        m_Collection->NavBack(1, 0, 0);
        gGUISFX.PlaySlot(BackSFX);
        return;
    }
    if (!cRunningTableGame::Get())
        return;
    HideBackButton();
    HideHomeButton();
    gGUISFX.PlaySlot(BackSFX);
    DeactivatePauseMenu();
    cZoruzozResumeGameEvent::Trigger();
}

void cTableGuideScreen::TriggerActivationEvent() const
{
    cZoruzozOnEnterScreenWithTableNameEvent event(Qv::String(m_Screen ? m_Screen->GetName() : Qv::PureString()));
    event.Trigger();
}

// ---------------------------------------------------------------------------
// Helpers

void cTableGuideScreen::BlockTableInput()
{
    // A count already at its top is left alone (and not lowered later).
    if (m_InputBlocked || controller.inputBlocked == 255)
        return;
    m_InputBlocked = true;
    ++controller.inputBlocked;
}

void cTableGuideScreen::ReleaseTableInput()
{
    if (!m_InputBlocked)
        return;
    m_InputBlocked = false;
    if (controller.inputBlocked > 0)
        --controller.inputBlocked;
}

void cTableGuideScreen::PlayWindowClip(int clip)
{
    cGameGUIQVAnim* player = Player(m_WindowAnim);
    // A movie without the animation, or with too few clips, is left as it is.
    if (!player || clip >= player->m_Animation->m_clips.getCount())
        return;
    player->ActivateClip(clip);
    // The clip must not loop, because OnActivate and OnDeactivate wait for it to stop playing.
    player->m_Loop = false;
    player->m_Playing = true;
}

bool cTableGuideScreen::IsWindowPlaying() const { return IsPlaying(m_WindowAnim); }
