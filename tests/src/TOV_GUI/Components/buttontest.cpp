/*
 * Builds a small running GUI for the button tests and drives it by hand. SetUp creates the shell,
 * the sound recorder, the scene and the loaded movie, then an empty group; a test adds its buttons
 * to that group and usually calls Start to activate them. From then on Touch and Gesture feed the
 * touch handler directly, and time passes only through Frame.
 */
#include "buttontest.h"

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "TOV_GUI/GUISFX.h"
#include "render/bitmaprepository.h"

namespace buttontest {

RecordingSfx::RecordingSfx() { SfxManager::setCurrent(this); }

RecordingSfx::~RecordingSfx()
{
    // The reset runs while this recorder is still the current manager, so it has to come before
    // the pointer is cleared.
    gGUISFX.Reset();
    SfxManager::setCurrent(nullptr);
}

int RecordingSfx::addWave(const Qv::PureString& name, int, int)
{
    const std::string n(name.chars(), static_cast<size_t>(name.length()));
    // A name added again gets its earlier id: adding a, b, a gives 0, 1, 0.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == n)
            return static_cast<int>(i);
    }
    names.push_back(n);
    return static_cast<int>(names.size()) - 1;
}

SfxInstance RecordingSfx::play(Sfx wave, float, int, bool)
{
    // An id outside the list is recorded as "-", so the number of plays stays right.
    plays.push_back(wave >= 0 && wave < static_cast<int>(names.size()) ? names[size_t(wave)] : "-");
    SfxSourceVoiceNode& v = m_Nodes[m_Next];
    // The voices form a ring: play 17 takes the node of play 1 again, even if that one is still
    // marked as playing.
    m_Next = (m_Next + 1) % 16;
    v.voice.m_playing = 1;
    v.m_sound = wave;
    return SfxInstance(&v);
}

void RecordingSfx::FinishAll()
{
    for (SfxSourceVoiceNode& v : m_Nodes)
        v.voice.m_playing = 0;
}

const void* ShownTexture(Qv::Fp::Space* space)
{
    cGUIQVTexture probe;
    probe.CreateRef(space, 0);
    return probe.GetTexture();
}

void ButtonTest::SetUp()
{
    m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
    m_Sfx = std::make_unique<RecordingSfx>();
    gGUISFX.Initialize();
    m_Scene = std::make_unique<Qv::Fp::Scene>();
    m_Movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(Qv::PureString(MovieFile())));
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    m_Movie->Initialize(m_Repository, &lib, m_Scene.get());
    lib.Initialize(false);
    Qv::bitmapRepository.loadTextures_(nullptr, true);
    lib.Upload();
    m_Movie->PostInitialize();
    ASSERT_TRUE(m_Movie->IsLoaded());
    m_Movie->Show();
    m_Movie->Process(0.0f);
    m_Group = std::make_unique<RecordingGroup>();
}

void ButtonTest::TearDown()
{
    // The group goes first because its buttons are bound to nodes of the movie, and the movie goes
    // before the scene it was initialised with.
    m_Group.reset();
    if (m_Movie) {
        m_Movie->Hide();
        m_Movie = Qv::SharedPointer<cGUIQVMovie>();
    }
    m_Scene.reset();
    m_Sfx.reset();
    m_Shell.reset();
    m_Repository.removeAll();
}

Qv::PureString ButtonTest::PathOf(int n)
{
    m_Paths.push_back(Path(n));
    return Qv::PureString(m_Paths.back().c_str());
}

void ButtonTest::Start()
{
    m_Group->Initialize();
    m_Group->PostInitialize();
    for (int i = 0; i < m_Group->GetComponentCount(); ++i) {
        if (auto* nav = dynamic_cast<cBasicNavComponent*>(m_Group->GetComponentByIndex(i)))
            nav->AddTo(&m_Touch);
    }
    m_Group->Activate();
    m_Movie->Process(0.0f);
}

void ButtonTest::Frame(float dt)
{
    m_Touch.Update(dt);
    m_Group->Update(dt);
    m_Movie->Process(dt);
}

void ButtonTest::Frames(int count, float dt)
{
    for (int i = 0; i < count; ++i)
        Frame(dt);
}

void ButtonTest::Settle()
{
    // A frame runs before the check, so even an idle group advances once.
    for (int i = 0; i < 180; ++i) {
        Frame();
        bool busy = false;
        for (int c = 0; c < m_Group->GetComponentCount(); ++c)
            busy = busy || m_Group->GetComponentByIndex(c)->IsProcessing();
        if (!busy)
            return;
    }
    ADD_FAILURE() << "the buttons did not settle";
}

bool ButtonTest::Touch(int id, Qv::u32 type, float x, float y)
{
    GUI::sTouchEventData event;
    event.m_Flags = GUI::sTouchEventData::FlagRayValid;
    event.m_TouchId = static_cast<Qv::u32>(id);
    event.m_Type = type;
    event.m_RayOrigin[0] = x;
    event.m_RayOrigin[1] = y;
    // From z 2 with a z direction of -4 the ray meets the row's plane halfway along: 2 - 0.5 * 4 =
    // 0.
    event.m_RayOrigin[2] = 2.0f;
    event.m_RayDirection[2] = -4.0f;
    return m_Touch.OnTouch(event);
}

void ButtonTest::Gesture(int id, Qv::u32 kind)
{
    GUI::sGestureData event;
    event.m_TouchId = static_cast<Qv::u32>(id);
    event.m_Type = kind;
    event.m_Flags = GUI::sGestureData::FlagRayValid;
    m_Touch.OnGesture(event);
}

void ButtonTest::Tap(int id, float x)
{
    Touch(id, GUI::sTouchEventData::Begin, x);
    Gesture(id, GUI::GESTURE_DOWN);
    Frame();
    Touch(id, GUI::sTouchEventData::Move, x);
    // The tap is reported while the finger is still down, and End follows without another frame.
    Gesture(id, GUI::GESTURE_TAP);
    Touch(id, GUI::sTouchEventData::End, x);
}

} // namespace buttontest
