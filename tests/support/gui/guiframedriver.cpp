#include "support/gui/guiframedriver.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/filesystem.h"
#include "base/gamepad.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "frame_step.h"
#include "render/bitmaprepository.h"
#include "render/flowmanager.h"
#include "render/graphics.h"
#include "scene/materialrepository.h"
#include "render/graphicscontext.h"
#include "modelgen.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/TOVGUIParamHolder.h"

namespace zzgui {

namespace {

std::thread::id s_mainThread;

} // namespace

MenuFlowObject::~MenuFlowObject() { delete m_Menu; }

Qv::s32 MenuFlowObject::addTo(Qv::LoadRepository& repository)
{
    addToOnLoader = std::this_thread::get_id() != s_mainThread;
    return m_Menu->addTo(repository);
}

void MenuFlowObject::initialize(Qv::UploadRepository& repository)
{
    initializeOnLoader = std::this_thread::get_id() != s_mainThread;
    m_Menu->initialize(repository);
}

std::string modelBytes(const std::string& description)
{
    ModelTool::ModelDescription model;
    std::string problem;
    if (!ModelTool::describeModelText(description, zztest::dataPath("gui_movie"), model, problem)) {
        ADD_FAILURE() << problem;
        return {};
    }
    const std::vector<Qv::u8> bytes = ModelTool::writeModel(model);
    return std::string(bytes.begin(), bytes.end());
}

void MenuFlowObject::render(Qv::Graphics& graphics)
{
    displayManager.setMainFrameBuffer();
    graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
    graphics.clear(0xFF);
    if (displayManager.m_GraphicsContext)
        displayManager.m_GraphicsContext->syncCachedStates();
    m_Menu->render();
}

GuiFrameDriver::GuiFrameDriver(const GuiPackages& packages, int width, int height, bool rightToLeft, bool display)
    : m_Width(width), m_Height(height), m_WantDisplay(display)
{
    s_mainThread = std::this_thread::get_id();
    // Packages and their members are open files.
    Qv::fileSystem_default.setNMaxOpenedFiles(1024);
    if (Qv::qvpManager.getSize() < 16)
        Qv::qvpManager.setSize(16);
    // The kinds of model parts registered by every library loaded.
    Qv::TypeInfo::update();
    gSQVM.Init();
    cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    registry->Initialize();
    // A class started before the script machine opened keeps no script class
    // for the rest of the run: every script on it fails without a word (the
    // scripted menu rows show no caption). The test that started the
    // registry first must open the machine before it, as the program does.
    for (int i = 0; i < registry->GetCount(); ++i) {
        const auto* rti = dynamic_cast<const tClassRTI*>(registry->GetClassAt(i));
        if (rti && rti->IsInitialized() && rti->GetScriptClass().IsNull()) {
            ADD_FAILURE() << "the class registry was started before the script machine (class "
                          << std::string(rti->GetName().chars(), size_t(rti->GetName().length())) << ")";
            break;
        }
    }
    GUI::gGUI.Shutdown();
    displayManager.m_Width = width;
    displayManager.m_Height = height;
    setOrientation(0);
    if (display && !openDisplay())
        return;
    gameFlow.initialize();
    m_Shell = std::make_unique<GuiShell>(packages, rightToLeft);
}

GuiFrameDriver::~GuiFrameDriver()
{
    gameFlow.end();
    m_Flow = nullptr;
    m_Shell.reset();
    // The materials the GUI's models and texts left go while their context
    // is still there, and then the pictures only the bitmap repository
    // still holds: their pixels left main memory when they were uploaded to
    // this display, so a later driver that found them by name would draw
    // them black on its own display. The next one loads them anew.
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
    if (m_DisplayOpen)
        displayManager.close();
    setOrientation(0);
}

bool GuiFrameDriver::openDisplay()
{
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = m_Width;
    options.height = m_Height;
    options.glow = false;
    m_DisplayOpen = displayManager.open(options);
    if (!m_DisplayOpen)
        return false;
    displayManager.m_Width = m_Width;
    displayManager.m_Height = m_Height;
    return true;
}

bool GuiFrameDriver::start(cTOVMenuObject* menu)
{
    auto* flow = new MenuFlowObject(menu);
    if (!gameFlow.changeTo(flow))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const Qv::s32 result = gameFlow.process(1.0f / 60.0f);
        if (result == Qv::FlowManager::Result_Failed || result == Qv::FlowManager::Result_Stopped)
            return false;
        if (gameFlow.getCurrent() == flow) {
            m_Flow = flow;
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

void GuiFrameDriver::frame(float dt)
{
    m_Input.step(dt);
    Qv::step(dt);
}

void GuiFrameDriver::frames(int count, float dt)
{
    for (int i = 0; i < count; ++i)
        frame(dt);
}

void GuiFrameDriver::setOrientation(int orientation)
{
    // The gamepad keeps it (the display's own reports never settle), the
    // controller reads it from there every frame.
    Qv::gamepads[0].setOrientationDelay(1.0e9f);
    Qv::gamepads[0].settleOrientation(orientation);
    controller.nodes[0].orientation = orientation;
}

bool GuiFrameDriver::sendButton(Qv::u32 code, Qv::s16 type)
{
    GUI::sButtonEventData event;
    event.m_Type = type;
    event.m_Button = code;
    // A copy: a layer may leave the root while it handles the event.
    const GUI::cGUI::LayerList layers = GUI::gGUI.GetActiveLayers();
    for (int i = layers.getCount() - 1; i >= 0; --i)
        if (layers[i]->HandleInput() && layers[i]->OnButtonEvent(event))
            return true;
    return false;
}

void GuiFrameDriver::pressKey(Qv::s32 key)
{
    m_Input.keyDown(key);
    frame();
    m_Input.keyUp(key);
    frame();
}

void GuiFrameDriver::pixelOf(const Qv::Fp::Camera& camera, const Qv::Point3_float& point, int& x, int& y) const
{
    const Qv::Point3_float ndc = camera.project(point);
    x = int((ndc.x + 1.0f) * 0.5f * float(m_Width));
    y = int((1.0f - ndc.y) * 0.5f * float(m_Height));
}

void GuiFrameDriver::tapNode(const Qv::Fp::Camera& camera, const cGUIQVMovieNodeOwner& node)
{
    Qv::Point3_float origin{0.0f, 0.0f, 0.0f};
    if (Qv::Fp::Space* space = node.AsSpace())
        origin = space->getWorldMatrix().getTranslation();
    int x = 0;
    int y = 0;
    pixelOf(camera, origin, x, y);
    m_Input.fingerDown(0, float(x), float(y));
    frame();
    m_Input.fingerUp(0, float(x), float(y));
    frame();
}

void GuiFrameDriver::swipe(int x0, int y0, int x1, int y1, int steps)
{
    m_Input.fingerDown(0, float(x0), float(y0));
    frame();
    for (int i = 1; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        m_Input.fingerMove(0, float(x0) + t * float(x1 - x0), float(y0) + t * float(y1 - y0));
        frame();
    }
    m_Input.fingerUp(0, float(x1), float(y1));
    frame();
}

zztest::gl::Image GuiFrameDriver::screenshot() const
{
    displayManager.setMainFrameBuffer();
    return zztest::gl::readBack(0, 0, m_Width, m_Height);
}

} // namespace zzgui
