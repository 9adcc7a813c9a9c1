#include "table_flow.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "CFrond/WYN/Host/InitialsConsole.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/WYN.h"
#include "applet.h"
#include "Process/PlatformLib/BlockAllocator.h"
#include "game_flow.h"
#include "Game/TOVGame.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "Game/MetaGame.h"
#include "string_table.h"
#include "sfx_manager.h"
#include "base/bigtime.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/log.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "play_table.h"
#include "table_flow_services.h"
#include "table_pause_menu.h"
#include "render/effectmaterial.h"
#include "render/graphics.h"
#include "render/uploadrepository.h"
#include "scene/camera.h"

Qv::Log log_tableflow(Qv::log, Qv::PureString("tableflow"), Qv::LogNotice);

namespace {

// A launch is waiting on the running table's launcher: a swipe then gives
// no nudge.
bool pendingLaunch(void*)
{
    const GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    if (!flow || !flow->isPostInitialized() || gameFlow.isChanging() || !flow->getHost())
        return false;
    LauncherBase* launcher = flow->getHost()->GetSingleton<LauncherBase>("LauncherBase");
    return launcher && launcher->launchReq >= 1;
}

// What the scene queued on the game flow's upload repository goes to the
// flow manager's, which uploads it.
void handOverUploads(Qv::UploadRepository& to)
{
    Qv::UploadRepository& from = gameFlow.getUploadRepository();
    for (Qv::s32 i = 0; i < from.getResourceCount(); ++i)
        to.add(*from.getResource(i));
    from.removeAllResources();
}

} // namespace

GameFlowObject_Table* GameFlowObject_Table::m_Instance = nullptr;

namespace {
// A stored state read back tells the flow object its game type.
void TellGameType(int gameType)
{
    if (GameFlowObject_Table::m_Instance)
        GameFlowObject_Table::m_Instance->setGameType(gameType);
}
} // namespace

GameFlowObject_Table::GameFlowObject_Table()
{
    // The table this one replaces keeps its dot-matrix store to itself and
    // gives it back when it goes; this one fills the stores afresh.
    if (m_Instance)
        m_Instance->retireDotMatrixStore();
    m_Instance = this;
    // The GUI's screens answer the menus for this game and make its pause
    // menu the table's.
    m_screens = TableFlowScreens::make(*this);
    FRTable::s_gameTypeSink = &TellGameType;
    Qv::EffectMaterial::siOS8HackEnabled = true;
    // A table that does not load leaves the menus current (they tell the
    // player) instead of ending the run.
    setRefusable(true);
}

GameFlowObject_Table::~GameFlowObject_Table()
{
    // A flow object deleted without destroy still lets its worker go.
    stopWorker();
    delete m_metaGame;
    delete m_secondHost;
    delete m_host;
    // The screens go while this is still the instance (when it is): the
    // HUD's answer goes with them.
    m_screens.reset();
    if (m_Instance == this) {
        m_Instance = nullptr;
        FRTable::s_gameTypeSink = nullptr;
    }
    Qv::EffectMaterial::siOS8HackEnabled = false;
}

bool GameFlowObject_Table::setMetaInfo(const TableInfo& info, int gameType, const Qv::PureString& modelName,
                                       const Qv::PureString& scoreModelName)
{
    if (gameType < -1 || gameType > 4) {
        log_tableflow.log_(Qv::LogError, "game type %n is none of -1 to 4; the table is not set up",
                           Qv::fs32(gameType));
        return false;
    }
    m_tableInfo = info;
    m_modelName = modelName;
    m_scoreModelName = scoreModelName;
    setGameType(gameType);
    m_screens->setGameMode(gameType);

    const Qv::String name = info.nameUtf8();
    const Qv::PureString table("Table");
    const Qv::PureString display = name;
    switch (gameType) {
    case -1:
        gApplet.SetPresence(Qv::PureString("RP_LOCAL_SPLIT"));
        break;
    case 0:
        sTableFlowServices::Get().MetricEvent(Qv::PureString("Single Play"), 1, &table, &display);
        gApplet.SetPresence(Qv::PureString("RP_TABLE"));
        break;
    case 1:
        gApplet.SetPresence(Qv::PureString("RP_ONLINEMULTI"));
        break;
    default: {
        Qv::EmbeddedString<16> players;
        players.format("%n", Qv::fs32(gameType));
        const Qv::PureString keys[2] = {table, Qv::PureString("PlayerNum")};
        const Qv::PureString values[2] = {display, players.view()};
        sTableFlowServices::Get().MetricEvent(Qv::PureString("Local Hotseat"), 2, keys, values);
        gApplet.SetPresence(Qv::PureString("RP_LOCALMULTI"));
        break;
    }
    }
    startSession();
    return true;
}

void GameFlowObject_Table::setGameType(int gameType)
{
    m_gameType = gameType;
    TableGame::gameType = gameType;
}

void GameFlowObject_Table::FinishLoading()
{
    m_loadingFinished.signal();
}

FRTable* GameFlowObject_Table::makeHost(int gameType, FRTable* master)
{
    auto* host = new FRTable(&m_tableInfo, gameType, WYNTweaks(), int(m_tableInfo.frondVersion),
                             int(m_tableInfo.debugVersion), m_tableInfo.version);
    // The second table of split play takes the first one's models.
    if (master)
        host->GetPlayTable()->m_masterTable = master->GetPlayTable();
    installBallTracker(*host);
    host->GetPlayTable()->offlineStart = &m_startFlag;
    if (m_metaGame) {
        host->GetPlayTable()->m_multiplayer = m_metaGame->CreateInterface();
        if (m_metaGame->IsMultiplayLike())
            m_screens->addMetaGameLayer(*host, master != nullptr);
        m_metaGame->OnInitGameMode();
    }
    host->AddToLoadRepository(m_modelName, m_scoreModelName);
    return host;
}

Qv::s32 GameFlowObject_Table::addTo(Qv::LoadRepository& repository)
{
    m_screens->build();
    loadStrings();
    sfxManager.addSearchPath(m_tableInfo.sfxPath);
    m_host = makeHost(m_gameType, nullptr);
    // A table without loadable logic has no rules, and nothing of it may
    // reach the player's stored settings: it is refused.
    if (!m_host->logicLoaded) {
        sfxManager.removeSearchPath(m_tableInfo.sfxPath);
        // A table from outside is told, and set aside, as it goes.
        if (trapsLoadStops()) {
            m_logicRefused = true;
            return kFailureNoLogic;
        }
        log_tableflow.log_(Qv::LogError, "table package %n: its logic file is missing or damaged; the table is refused",
                           m_tableInfo.rootPath);
        return kFailureNoLogic;
    }
    if (m_gameType == -1)
        m_secondHost = makeHost(-1, m_host);
    // The scenes queued their models on the game flow's repository.
    gameFlow.getLoadRepository().load_(nullptr, false);

    m_musicWave = sfxManager.addWave(Qv::PureString("music.xma"), SfxManager::StyleGame, -1);

    Qv::String config;
    config.format("%ntable.cfg", m_tableInfo.rootPath);
    // The table's configuration is table data: missing, unreadable or
    // damaged, it is one log line and the defaults.
    Qv::TextFileMessages messages;
    if (!m_tableConfig.eloadFromFile(config, messages)) {
        Qv::PureString reason = messages.getText();
        while (reason.length() > 0 && reason.chars()[reason.length() - 1] == '\n')
            reason = Qv::PureString(reason.chars(), reason.length() - 1);
        const Qv::s32 newline = reason.firstIndexOf(Qv::PureString("\n"));
        if (newline >= 0)
            reason = Qv::PureString(reason.chars(), newline);
        log_tableflow.log_(Qv::LogWarning, "%n: not read (%n); the table's configuration has its defaults", config,
                           reason);
        m_tableConfig = Qv::Config();
    }
    m_screens->addTo(repository);
    return 0;
}

void GameFlowObject_Table::initialize(Qv::UploadRepository& repository)
{
    m_screens->initialize(repository);
    if (m_secondHost)
        m_secondHost->GetPlayTable()->cloneFromMasterTable();
    Qv::BigTime now;
    now.setToUptime();
    const int seed = int(m_seedFixed ? m_fixedSeed : Qv::u32(now.getValue()));
    m_host->SetRandomSeed(seed);
    m_host->Initialize();
    m_host->GetPlayTable()->primary = true;
    if (m_secondHost) {
        m_secondHost->SetRandomSeed(seed);
        m_secondHost->Initialize();
        m_secondHost->GetPlayTable()->primary = false;
        m_stopWorker = false;
        m_workerStarted = m_worker.create(
            [](void* self) { static_cast<GameFlowObject_Table*>(self)->physicsThread(); }, this);
        if (!m_workerStarted)
            log_tableflow.log_(Qv::LogError, "the split-play worker did not start; the second table stands still");
    }
    handOverUploads(repository);
    if (m_metaGame)
        m_metaGame->OnLoadingFinished();
    m_initialized = true;
    m_loadingFinished.wait();
}

void GameFlowObject_Table::upload()
{
    m_screens->upload();
    if (m_host)
        m_host->GetPlayTable()->upload();
    if (m_secondHost)
        m_secondHost->GetPlayTable()->upload();
}

void GameFlowObject_Table::postInitialize()
{
    m_screens->postInitialize();
    sfxManager.pauseAllByType(SfxManager::VoiceEffects);
    sfxManager.pauseAllByType(SfxManager::VoicePhysical);
    sfxManager.killAllByType(SfxManager::VoiceEffects);
    sfxManager.killAllByType(SfxManager::VoicePhysical);
    // A table without music of its own plays none.
    if (m_musicWave >= 0)
        m_defaultVoice = sfxManager.playMusic(m_musicWave);
    showAchievementWarning();
    for (FRTable* host : {m_host, m_secondHost}) {
        if (!host)
            continue;
        host->PostInitialize();
        PlayTable* scene = host->GetPlayTable();
        scene->postInitialize(false);
        scene->m_competitionHandler->PostInitialize();
        scene->soundsPaused = false;
        if (OperatorMenu* menu = host->operatorMenu) {
            menu->navigationButtonMask[0] = 1;
            menu->navigationButtonMask[1] = 2;
        }
        host->SetArmSensitivity(sTableFlowServices::Get().ArmSensitivity());
    }
    sfxManager.removeSearchPath(m_tableInfo.sfxPath);
    if (m_metaGame)
        m_metaGame->OnTableVisible();
    controller.setPendingLaunchQuery(&pendingLaunch, nullptr);
    m_postInitialized = true;
}

void GameFlowObject_Table::removeFrom()
{
    controller.setPendingLaunchQuery(nullptr, nullptr);
    m_screens->removeFrom();
}

void GameFlowObject_Table::process(float dt)
{
    if (!m_host)
        return;
    rereadGlow();
    m_screens->process(dt);
    if (!gameFlow.isChanging())
        frame(dt);
    music();
}

namespace {
// Volume units per second of every music fade.
const float musicFadeRate = 2.0f;

// Towards the volume at the rate; stopped there when asked. An empty handle
// has nothing to fade.
void fadeTo(SfxInstance& voice, float volume, float rate, bool stopAtTarget)
{
    if (SfxSourceVoiceNode* node = voice.node()) {
        node->m_targetVolume = volume;
        node->m_fadeRate = rate;
        node->m_stopAtTarget = stopAtTarget ? 1 : 0;
    }
}

// The wave the voice plays; -1 for an empty handle.
int waveOf(const SfxInstance& voice)
{
    return voice.node() ? voice.node()->m_sound : -1;
}
}

void GameFlowObject_Table::music()
{
    if (sfxManager.m_VoicesDisabled)
        return;
    const int sceneWave = m_host->GetPlayTable()->m_musicWave;
    const int wanted = sceneWave == -1 ? m_musicWave : sceneWave;
    SfxInstance& current = m_musicVoices[0];
    if (wanted == m_musicWave) {
        fadeTo(m_defaultVoice, 1.0f, musicFadeRate, false);
        fadeTo(current, 0.0f, musicFadeRate, true);
        return;
    }
    // The table's own music goes quiet but keeps its place.
    fadeTo(m_defaultVoice, 0.0f, musicFadeRate, false);
    if (current.isPlaying()) {
        if (waveOf(current) == wanted)
            return;
        fadeTo(current, 0.0f, musicFadeRate, true);
        m_musicVoices[2].stop();
        m_musicVoices[2].release();
        m_musicVoices[2] = m_musicVoices[1];
        m_musicVoices[1] = current;
    }
    current = sfxManager.playMusic(wanted);
    fadeTo(current, 1.0f, musicFadeRate, false);
}

void GameFlowObject_Table::frame(float dt)
{
    PlayTable& first = *m_host->GetPlayTable();
    m_host->PreProcess(dt);
    first.preProcess(dt);
    const float scale = m_host->GetTimeScale();

    PlayTable* second = m_workerStarted ? m_secondHost->GetPlayTable() : nullptr;
    PlayTable::FrameDecision secondDecision;
    if (second) {
        // The second player's input set is current around the second host's
        // logic; its physics step runs on the worker meanwhile.
        controller.activeNode = &controller.nodes[1];
        m_secondHost->PreProcess(dt);
        second->preProcess(dt);
        secondDecision = second->decideFrame();
        m_secondStepTime = dt;
        m_secondTimeScale = m_secondHost->GetTimeScale();
        second->takeInput(secondDecision, m_secondStepTime, m_secondTimeScale);
        m_secondDecision = secondDecision;
        controller.activeNode = &controller.nodes[0];
        m_startStep.signal();
    } else {
        sfxManager.setZoruzozPitch(scale);
    }
    const bool running = first.process(dt, scale);
    if (second)
        m_stepDone.wait();
    first.postProcess(running, dt * scale);
    m_host->PostProcess(dt, running);
    if (second) {
        controller.activeNode = &controller.nodes[1];
        second->finishFrame(secondDecision, m_secondStepTime, m_secondTablePaused);
        second->postProcess(m_secondResult, m_secondStepTime * m_secondTimeScale);
        m_secondHost->PostProcess(dt, m_secondResult);
        controller.activeNode = &controller.nodes[0];
    }
    if (m_metaGame) {
        if (m_metaGame->IsValid())
            m_metaGame->PostProcess(dt, first.countdown >= 0);
        else if (!m_keepOnInvalidMetaGame)
            cTablePauseMenuInterface::Get().ChangeToMainMenu();
    }
}

void GameFlowObject_Table::physicsThread()
{
    for (;;) {
        m_startStep.wait();
        if (m_stopWorker)
            return;
        bool paused = true;
        m_secondResult = m_secondHost->GetPlayTable()->stepPhysics(m_secondDecision, m_secondStepTime,
                                                                   m_secondTimeScale, paused);
        m_secondTablePaused = paused;
        m_stepDone.signal();
    }
}

void GameFlowObject_Table::stopWorker()
{
    if (!m_workerStarted)
        return;
    m_stopWorker = true;
    m_startStep.signal();
    m_worker.join();
    m_workerStarted = false;
}

void GameFlowObject_Table::drawTableScene(Qv::Graphics& graphics)
{
    PlayTable& scene = *m_host->GetPlayTable();
    // Without a viewport of its own the table covers the target.
    sViewportDefinition& viewport = scene.m_viewport;
    if (!viewport.custom && graphics.getViewportHeight() > 0) {
        viewport.x = graphics.getViewportX();
        viewport.y = graphics.getViewportY();
        viewport.width = graphics.getViewportWidth();
        viewport.height = graphics.getViewportHeight();
        viewport.aspectRatio = float(viewport.width) / float(viewport.height);
    }
    scene.render(graphics, TableRenderTarget_Screen);
}

void GameFlowObject_Table::render(Qv::Graphics& graphics)
{
    if (!m_host)
        return;
    const Qv::u32 flags = m_screens->frameFlags();
    if (!m_screens->tableIsTheFrame()) {
        // The GUI is the frame: the in-game GUI draws the table under its
        // HUD, and under the pause menu the table stands still (its kept
        // picture starts each frame).
        if (m_screens->isTablePaused())
            drawPausedTable(graphics);
        else
            m_stillFrame.forget();
        m_screens->render(flags);
        return;
    }
    m_stillFrame.forget();
    // On the display the table is the frame: it starts in the display
    // manager's main frame buffer and ends with its post effect.
    const bool onDisplay = &graphics == displayManager.getGraphics();
    if (onDisplay)
        displayManager.beginFrame();
    drawTableScene(graphics);
    if (onDisplay) {
        // A GUI that draws into the main frame buffer too (the pause menu
        // over the table guide) composes table and GUI at its end.
        if (!m_screens->composesFrame(flags))
            displayManager.calculatePostEffect();
        graphics.setViewport(0, 0, displayManager.m_Width, displayManager.m_Height);
    }
    // The GUI goes over the finished table, in the frame buffer as it is.
    m_screens->renderOverTable(flags);
}

void GameFlowObject_Table::keepStillFrame(Qv::Graphics& graphics)
{
    if (m_stillFrame.beginKeeping(*displayManager.m_GraphicsContext, graphics, displayManager.m_Width,
                                  displayManager.m_Height)) {
        drawTableScene(graphics);
        m_stillFrame.endKeeping();
    }
}

void GameFlowObject_Table::drawPausedTable(Qv::Graphics& graphics)
{
    // Only the display's frame is the pause menu's (its GUI draws there).
    if (&graphics != displayManager.getGraphics() || !displayManager.m_GraphicsContext)
        return;
    const Qv::s32 width = displayManager.m_Width;
    const Qv::s32 height = displayManager.m_Height;
    // While a screen narrows the table (the rule sheet's window, also while
    // it closes) the table is drawn as it is: a picture kept now would show
    // the narrowed table until the game resumes.
    if (m_host->GetPlayTable()->m_viewport.custom)
        m_stillFrame.forget();
    else if (!m_stillFrame.isKept(width, height))
        keepStillFrame(graphics);
    displayManager.beginFrame();
    graphics.setViewport(0, 0, width, height);
    if (m_stillFrame.isKept(width, height))
        m_stillFrame.draw(graphics);
    else
        drawTableScene(graphics);
    graphics.setViewport(0, 0, width, height);
}

void GameFlowObject_Table::renderTableUnderGUI(Qv::Graphics& graphics)
{
    if (!m_host)
        return;
    // The GUI's pass has bound the main frame buffer; the frame starts here
    // and the GUI's pass ends it with the post effect.
    if (&graphics == displayManager.getGraphics())
        displayManager.beginFrame();
    drawTableScene(graphics);
    graphics.setViewport(0, 0, displayManager.m_Width, displayManager.m_Height);
}

bool GameFlowObject_Table::showsStillFrame() const
{
    return m_host && m_screens->isTablePaused() && !m_host->GetPlayTable()->m_viewport.custom;
}

void GameFlowObject_Table::followUndrawnFrame()
{
    if (!m_host)
        return;
    // Under the pause menu the render keeps one picture of the table in the
    // first paused frame, drawn or not (unless a screen narrows the table).
    if (!showsStillFrame()) {
        m_stillFrame.forget();
        return;
    }
    Qv::Graphics* graphics = displayManager.getGraphics();
    if (!graphics || !displayManager.m_GraphicsContext ||
        m_stillFrame.isKept(displayManager.m_Width, displayManager.m_Height))
        return;
    graphics->lock();
    displayManager.release();
    keepStillFrame(*graphics);
    graphics->unlock();
}

void GameFlowObject_Table::beforeDrawnFrame()
{
    // The HUD's display shows the texture the previous frame's render
    // filled: the displays take the dots as that render would have, unless
    // it showed the pause menu's kept picture.
    if (m_host && (!showsStillFrame() || !m_stillFrame.isKept(displayManager.m_Width, displayManager.m_Height)))
        m_host->GetPlayTable()->refreshDisplays();
}

void GameFlowObject_Table::prerender()
{
    // While the in-game GUI draws the table it prepares it too.
    if (m_host && !m_screens->drawsTable())
        m_host->GetPlayTable()->prerender();
    m_screens->prerender();
}

void GameFlowObject_Table::onPauseRequest()
{
    if (m_host)
        m_host->GetPlayTable()->pauseRequest = true;
}

bool GameFlowObject_Table::trapsLoadStops() const
{
    return !isProgramTableRoot(m_tableInfo.rootPath);
}

Qv::s32 GameFlowObject_Table::loadStopped(const char* reason, const char* file)
{
    m_loadStop = Qv::PureString(reason && reason[0] ? reason : "the engine stops on it");
    m_loadStopFile = Qv::PureString(file ? file : "");
    // What the scenes queued on the game flow's repositories goes with them.
    gameFlow.getLoadRepository().removeAll();
    gameFlow.getUploadRepository().removeAllResources();
    return kFailureDamaged;
}

void GameFlowObject_Table::setAsideDamaged()
{
    const Qv::PureString root = m_tableInfo.rootPath;
    // The package is the root without its "|"; a table folder stays where
    // it is.
    const bool package = root.length() > 1 && root.chars()[root.length() - 1] == '|';
    const Qv::PureString path = package ? Qv::PureString(root.chars(), root.length() - 1) : root;
    if (m_logicRefused) {
        const bool moved = package && setAsideDamagedPackage(path);
        log_tableflow.log_(Qv::LogError, "table package %n: its logic file is missing or damaged; the table is refused%n",
                           root, Qv::PureString(moved ? " and set aside as .damaged" : ""));
        if (moved)
            refreshFsTableInfo();
        return;
    }
    Qv::String what;
    const Qv::PureString file = m_loadStopFile;
    if (file.length() > root.length() && Qv::PureString(file.chars(), root.length()) == root)
        what.format("its member %n does not load (%n)", file.sub(root.length(), file.length() - root.length()),
                    m_loadStop);
    else if (file.length() > 0)
        what.format("%n does not load (%n)", file, m_loadStop);
    else
        what.format("it does not load (%n)", m_loadStop);
    const bool moved = package && setAsideDamagedPackage(path);
    if (moved)
        log_tableflow.log_(Qv::LogError, "table package %n: not loaded, %n; the table is refused and set aside as .damaged",
                           path, what);
    else
        log_tableflow.log_(Qv::LogError, "table package %n: not loaded, %n; the table is refused", path, what);
    if (moved)
        refreshFsTableInfo();
}

void GameFlowObject_Table::destroy()
{
    if (m_loadStop.length() > 0 || m_logicRefused) {
        setAsideDamaged();
        m_loadStop = Qv::String();
        m_logicRefused = false;
    }
    sTableFlowServices::Get().MetricEvent(Qv::PureString("Exit Table"));
    m_screens->destroy();
    m_stillFrame.release();
    controller.setPendingLaunchQuery(nullptr, nullptr);
    // The worker goes before either host does.
    stopWorker();
    // Hosts that never finished initialising are only deleted.
    if (m_initialized) {
        if (m_secondHost)
            m_secondHost->Shutdown();
        if (m_host)
            m_host->Shutdown();
    }
    for (SfxInstance* voice : {&m_musicVoices[0], &m_musicVoices[1], &m_musicVoices[2], &m_defaultVoice}) {
        if (waveOf(*voice) >= 0)
            fadeTo(*voice, 0.0f, musicFadeRate, true);
        voice->release();
    }
    controller.swipeStart[0] = controller.swipeStart[1] = -1.0f;
    controller.zeroVibration();
    tableStringTable.initialize();
    tableStringTable_eng.initialize();
    delete m_metaGame;
    m_metaGame = nullptr;
    delete m_secondHost;
    m_secondHost = nullptr;
    delete m_host;
    m_host = nullptr;
    // The dot-matrix objects and their dot data live as long as the display
    // device of the scene, which went with its host. A table that replaces
    // this one (a restart, or "Play again" on the result screen) loads its
    // own into the stores, after this one's were set aside: those go now,
    // the stores themselves only when the newest table goes.
    if (m_dotMatrixRetired) {
        m_retiredImages.destroy();
        m_retiredAllocator.destroy();
    }
    if (!m_Instance || m_Instance == this) {
        dotMatrixImageRepository.destroy();
        gameAllocator.destroy();
    }
    m_postInitialized = false;
}

void GameFlowObject_Table::retireDotMatrixStore()
{
    if (m_dotMatrixRetired)
        return;
    m_dotMatrixRetired = true;
    gameAllocator.swap(m_retiredAllocator);
    dotMatrixImageRepository.swap(m_retiredImages);
}

void GameFlowObject_Table::Restart()
{
    if (m_metaGame)
        m_metaGame->OnInitGameMode();
    if (m_host)
        m_host->Restart();
    if (m_secondHost)
        m_secondHost->Restart();
    if (m_metaGame)
        m_metaGame->Restart();
}

void GameFlowObject_Table::ResetBoosters()
{
    if (m_host) {
        WYNTweaks& tweaks = m_host->tweaks;
        tweaks.extraBallsPerBall = 0;
        tweaks.ballSave.mode = 0;
        tweaks.ballSave.factor = 0.0f;
        tweaks.ballNumber.mode = 0;
        tweaks.ballNumber.value = 0;
    }
    m_booster[0] = m_booster[1] = false;
}

bool GameFlowObject_Table::HasPlayTable() const { return m_host && m_host->GetPlayTable(); }

bool GameFlowObject_Table::IsGameInProgress() const
{
    const PlayTable* play = m_host ? m_host->GetPlayTable() : nullptr;
    return play && play->gameStarted && !play->gameOver;
}

bool GameFlowObject_Table::IsInitialsEntryOpen() const
{
    return m_host && InitialsConsole::FindOpen(*m_host) != nullptr;
}

long long GameFlowObject_Table::GetRunningGameScore() const { return m_host ? m_host->GetScore() : 0; }

const cCompetitionStat* GameFlowObject_Table::GetRunningCompetitionStat() const
{
    const PlayTable* play = m_host ? m_host->GetPlayTable() : nullptr;
    return play && play->m_competitionScoreCounter ? &play->m_competitionScoreCounter->m_Stat : nullptr;
}

long long GameFlowObject_Table::GetRunningBallScore() const
{
    return m_metaGame ? m_metaGame->GetCurrentBallScore() : 0;
}

bool GameFlowObject_Table::hasActiveBooster() const
{
    if (m_booster[0] || m_booster[1])
        return true;
    if (!m_host)
        return false;
    const WYNTweaks& tweaks = m_host->tweaks;
    return tweaks.extraBallsPerBall > 0 || tweaks.ballNumber.mode != 0 || tweaks.ballSave.mode != 0;
}

bool IsBallTrackerEnabled(const Qv::PureString& list, int tableId)
{
    const std::string text(list.chars() ? list.chars() : "", size_t(list.chars() ? list.length() : 0));
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty()) {
            char* end = nullptr;
            errno = 0;
            const long long value = std::strtoll(piece.c_str(), &end, 10);
            if (*end == '\0' && errno == 0 && value >= INT_MIN && value <= INT_MAX && value == tableId)
                return true;
        }
        if (comma == std::string::npos)
            return false;
        start = comma + 1;
    }
}

bool IsBallTrackerEnabled(int tableId)
{
    return IsBallTrackerEnabled(PlatformLib::GameServerTelemetryParameters::ParameterBT_BallTrackinEnabled2().Get(), tableId);
}
