#include "indicator_kit.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "TOV_GUI/GUISFX.h"
#include "animwriter.h"
#include "base/simplememoryfilesystem.h"
#include "tovwidgets.h" // the program's engine, which the movie tests need

namespace widgetkit {

// The owner is asked first, so the node is not followed when the owner already reports itself
// hidden.
bool Visible(const cGUIQVMovieNodeOwner& owner)
{
    return owner.IsVisible() && owner.GetNode()->IsVisible();
}

std::string AnimBytes(const std::string& text)
{
    AnimTool::AnimationDescription animation;
    std::string problem;
    // The failure is not fatal: the test is marked failed but runs on with empty bytes.
    if (!AnimTool::parseAnimationText(text, animation, problem)) {
        ADD_FAILURE() << problem;
        return {};
    }
    const std::vector<Qv::u8> bytes = AnimTool::writeAnimation(animation);
    return std::string(bytes.begin(), bytes.end());
}

ErrorCapture::ErrorCapture() : m_Saved(GUI::log_gui.getLevel())
{
    // The level is lowered so that error lines reach the sink whatever level was set before; write
    // then drops what is below an error.
    GUI::log_gui.setLevel(Qv::LogDebug);
    GUI::log_gui.addSink(this);
}

ErrorCapture::~ErrorCapture()
{
    GUI::log_gui.removeSink(this);
    GUI::log_gui.setLevel(m_Saved);
}

void ErrorCapture::write(const Qv::Log&, Qv::LogLevel level, const Qv::PureString& text)
{
    if (level >= Qv::LogError)
        m_Errors.emplace_back(text.chars(), static_cast<size_t>(text.length()));
}

TestStrings::TestStrings(const std::string& list) : m_List(list), m_Saved(StringTable::sInstance)
{
    Qv::SimpleMemoryFileSystem files;
    files.setNMaxOpenedFiles(2);
    // The entry points into m_List, the member copy, so it does not depend on the caller's string.
    files.addEntry(Qv::PureString("widget_eng.lst"), m_List.data(), Qv::s32(m_List.size()));
    m_Table.addFile(files, Qv::PureString("widget"), true, false);
    StringTable::sInstance = &m_Table;
}

TestStrings::~TestStrings() { StringTable::sInstance = m_Saved; }

SoundRecorder::SoundRecorder()
{
    // The recorder becomes current before the menu sounds are initialised, so that their samples
    // register with it. The destructor goes in the reverse order.
    SfxManager::setCurrent(this);
    gGUISFX.Initialize();
}

SoundRecorder::~SoundRecorder()
{
    gGUISFX.Reset();
    SfxManager::setCurrent(nullptr);
}

int SoundRecorder::addWave(const Qv::PureString& name, int, int)
{
    m_Names.emplace_back(name.chars(), static_cast<size_t>(name.length()));
    // The handle is the index of the name, which play uses to look it up again.
    return static_cast<int>(m_Names.size()) - 1;
}

SfxInstance SoundRecorder::play(Sfx wave, float, int, bool)
{
    m_Played.push_back(wave >= 0 && wave < static_cast<int>(m_Names.size()) ? m_Names[size_t(wave)] : "-");
    // Four voices are used in turn, so a fifth play takes over the voice of the first.
    SfxSourceVoiceNode& voice = m_Nodes[m_Next];
    m_Next = (m_Next + 1) % 4;
    voice.voice.m_playing = 0;
    voice.m_sound = wave;
    return SfxInstance(&voice);
}

void MovieTest::SetUp()
{
    m_Packages = std::make_unique<zzgui::GuiPackages>();
    // The program's GUI data: fonts, effects, text material.
    const std::string gui = std::string(ZZ_PROGRAM_DATA_DIR) + "gui";
    for (const auto& entry : std::filesystem::directory_iterator(gui)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes(static_cast<size_t>(entry.file_size()), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Cuts the buffer to what was really read, in case that is less than the stated size.
        bytes.resize(static_cast<size_t>(in.gcount()));
        const std::string name = entry.path().filename().string();
        // Pictures are graphics only (the program's configuration package
        // holds none): the configuration and its mirrored copy stay small.
        if (entry.path().extension() != ".qvt")
            m_Packages->config[name] = bytes;
        // The move comes last because it empties bytes, which the configuration copy above still
        // needs.
        m_Packages->graphics[name] = std::move(bytes);
    }
    // Filling after the program's data lets a test replace a program file by using its name.
    Fill(*m_Packages);
    // Right-to-left languages read the same configurations from "mirrored/".
    zzgui::GuiPackages::Members mirrored;
    for (const auto& [name, bytes] : m_Packages->config)
        if (name.rfind("mirrored/", 0) != 0)
            mirrored["mirrored/" + name] = bytes;
    // The copies are gathered apart so that the loop does not walk over its own additions.
    // Inserting keeps existing entries, so a mirrored file supplied by the test wins.
    m_Packages->config.insert(mirrored.begin(), mirrored.end());
    ASSERT_TRUE(m_Packages->write());
    m_Shell = std::make_unique<zzgui::GuiShell>(*m_Packages, RightToLeft());
}

void MovieTest::TearDown()
{
    for (auto& movie : m_Movies)
        if (movie->IsShown())
            movie->Hide();
    // Movies go before the shell and the shell before the packages, the reverse of how they were
    // set up.
    m_Movies.clear();
    m_Shell.reset();
    m_Packages.reset();
}

Qv::SharedPointer<cGUIQVMovie> MovieTest::Load(const std::string& name)
{
    Qv::SharedPointer<cGUIQVMovie> movie(new cGUIQVMovie(Qv::PureString(name.c_str())));
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    movie->Initialize(m_Repository, &lib, &m_Scene);
    // The graphics are initialised and uploaded between the movie's two stages, so PostInitialize
    // and Show run with them in place.
    lib.Initialize(false);
    lib.Upload();
    movie->PostInitialize();
    movie->Show();
    m_Movies.push_back(movie);
    return movie;
}

void MovieTest::Frames(int count, float dt, const std::function<void()>& between)
{
    for (int i = 0; i < count; ++i) {
        for (auto& movie : m_Movies)
            movie->Process(dt);
        if (between)
            between();
    }
}

} // namespace widgetkit
