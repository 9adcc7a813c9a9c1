/*
 * Gives the tests their screens and a readable record of what happens to them. The recording
 * handlers write their calls, prefixed with the screen's name, into one shared list, so the order
 * across screens can be checked. A test adds its screens, calls InitializeScreens, navigates, and
 * then compares the text from TakeCalls, Describe and States with what it expects.
 */
#include "screentest.h"

namespace screentest {

namespace {

std::string Str(const Qv::PureString& s) { return std::string(s.chars(), static_cast<size_t>(s.length())); }

std::string List(const GUI::cGUIScreenCollection::ScreenList& list)
{
    std::string text = "[";
    for (int i = 0; i < list.getCount(); ++i)
        text += (i ? " " : "") + Str(list[i]->GetName());
    return text + "]";
}

} // namespace

// The list is shared by the whole process and outlives a test, which is why SetUp clears it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<std::string> TakeCalls()
{
    std::vector<std::string> calls = Calls();
    Calls().clear();
    return calls;
}

void RecordingHandler::Record(const std::string& what) { Calls().push_back(Str(GetScreen()->GetName()) + "." + what); }

void ScreenTest::SetUp()
{
    GuiTest::SetUp();
    StartInTempFolder();
    guitest::writeTempFile("screen_empty.cfg", std::string("Root = { Class = cGUIQVGroupNode }\n"));
    Calls().clear();
    m_Collection = Qv::SharedPointer<TestCollection>(new TestCollection);
    m_Collection->SetLayerName(Qv::PureString("Screens"));
    m_Collection->SetScene(&m_Scene);
}

void ScreenTest::TearDown()
{
    // Some tests have already called Destroy by now, so it has to bear a second call on an emptied
    // collection.
    m_Collection->Destroy();
    m_Collection.release();
    GuiTest::TearDown();
}

GUI::cGUIScreen* ScreenTest::AddScreen(const std::string& name, bool independent)
{
    auto* screen = new GUI::cGUIScreen(new RecordingHandler, Qv::PureString(name.c_str()),
                                       Qv::PureString("screen_empty.cfg"), m_Collection.get());
    screen->SetIndependent(independent);
    m_Collection->AddScreenToList(screen);
    return screen;
}

void ScreenTest::InitializeScreens()
{
    m_Collection->Initialize(m_Repository, &GUI::gGUI.GetGraphicsLib());
    m_Collection->PostInitialize();
    // Drops whatever the initialising recorded, so a test sees only the calls it causes itself.
    Calls().clear();
}

// The name must belong to a screen made by AddScreen, since the cast relies on the
// RecordingHandler given there.
RecordingHandler& ScreenTest::Handler(const std::string& name)
{
    GUI::cGUIScreen* screen = m_Collection->GetScreenByName(Qv::PureString(name.c_str()));
    EXPECT_NE(screen, nullptr) << name;
    return *static_cast<RecordingHandler*>(screen->GetHandler());
}

std::string ScreenTest::Describe() const
{
    const GUI::cGUIScreen* current = m_Collection->GetCurrentScreen();
    return "cur=" + (current ? Str(current->GetName()) : std::string("-")) + " stack=" + List(m_Collection->GetStack()) +
           " act=" + List(m_Collection->GetActiveList()) + " hist=" + List(m_Collection->GetHistory());
}

std::string ScreenTest::States() const
{
    std::string text;
    for (int i = 0; i < m_Collection->GetScreenCount(); ++i) {
        const GUI::cGUIScreen* screen = m_Collection->GetScreenByIndex(i);
        text += (i ? " " : "") + Str(screen->GetName()) + std::to_string(screen->GetState());
    }
    return text;
}

} // namespace screentest
