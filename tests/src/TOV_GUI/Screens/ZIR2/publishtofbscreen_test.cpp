// The post composer on a screen layer, over the recording post processes and
// the program's keyboard dialog: the post texts by kind (variants, the table's
// name, the remote poster's name in the post only, kind 3 without a table),
// the preview's hint for an empty message, the keyboard editing the message
// (Return takes it, Escape keeps the old one, "%n" stays as typed), the
// buttons only while ready, a failed and a good post, a failed preparation.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "Process/QP/ZoruzozOSKDialogProcess.h"
#include "Process/Facebook/Session/FBPublishProcesses.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/PublishToFBScreen.h"
#include "base/memoryinputstream.h"
#include "base/random.h"
#include "net.h"
#include "string_table.h"
#include "../screentestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "table_info_holder.h"
#include "_linux/ViewControllers.h"
#include "voz_handler.h"

namespace {

using zzscreens::FillTable;

// The length is counted up to the terminating zero, so an embedded zero would cut the text. The
// cast only views the UTF-16 units as the engine's own 16-bit type; nothing is converted.
Qv::PureUcs2 Ucs2(const char16_t* text)
{
    return Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(text), Qv::s32(std::char_traits<char16_t>::length(text)));
}

// Builds the string from pointer and length, so no terminator is needed. The tests compare texts
// in this form because it compares by content against u"" literals.
std::u16string Text16(const Qv::PureUcs2& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.units()), size_t(text.length()));
}

// The post keys of our string table: each names itself and its parameters.
const char* const kPublishTexts = R"([GENERAL_SCORE_POST01]{general %1% %2% %3%}
[BEST_SCORE_POST01]{best1 %1% %2% %3%}
[BEST_SCORE_POST02]{best2 %1% %2% %3%}
[BEST_SCORE_POST03]{best3 %1% %2% %3%}
[BEST_SCORE_POST04]{best4 %1% %2% %3%}
[BEST_SCORE_POST05]{best5 %1% %2% %3%}
[BEST_SCORE_POST06]{best6 %1% %2% %3%}
[FRIENDS_FIRST_POST01]{friends1 %1% %2% %3%}
[FRIENDS_FIRST_POST02]{friends2 %1% %2% %3%}
[FRIENDS_FIRST_POST03]{friends3 %1% %2% %3%}
[VELOR_HERO_POST01]{hero %1% %2%}
[VELOR_HERO_POST02]{hero %1% %2%}
[VELOR_HERO_POST03]{hero %1% %2%}
[ALLTIME_POST01]{alltime1 %1% %2% %3%}
[ALLTIME_POST02]{alltime2 %1% %2% %3%}
[ALLTIME_POST03]{alltime3 %1% %2% %3%}
[IAP_01_NAME]{Tide}
[IAP_02_NAME]{Ember}
[IAP_03_NAME]{Gale}
[EDIT_TEXT_MSG]{Write a message}
[PUBLISH]{Post}
[MBCANCEL]{Cancel}
)";

// The composer's movie: the panel with its two texts and three buttons, and
// the clips in and out.
std::string Button(int i, const char* dummy)
{
    // The movie counts its buttons from 0 while the panel's position nodes count from 1, so
    // Button00 sits on dummy_button01 and Button02 on dummy_button03.
    return "    Button0" + std::to_string(i) + " = { Class = cGUIQVModelNode File = pub_button.qvm PosDummy = " + dummy +
           "\n      Caption = { Class = cGUIQVDynamicTextNode Rectangle = CaptionRect Font = gui_sans.fnt FontSize = 20 }"
           "\n      Area = { Class = cGUIQVRectangleAreaNode Rectangle = CaptionRect } }\n";
}

// The node names, files and rectangles used here must match the models and clips that
// PublishPackages writes. Renaming one on either side leaves a text, a button or a clip without
// its counterpart.
std::string Movie()
{
    return "Root = { Class = cGUIQVModelNode File = pub_root.qvm\n"
           "  Anim = { Class = cGUIQVAnimNode File = pub_clips.qva }\n"
           "  Panel = { Class = cGUIQVModelNode File = pub_panel.qvm\n"
           "    MsgText = { Class = cGUIQVDynamicTextNode Rectangle = MsgRect Font = gui_sans.fnt FontSize = 20 }\n"
           "    StoryText = { Class = cGUIQVDynamicTextNode Rectangle = StoryRect Font = gui_sans.fnt FontSize = 20 }\n" +
           Button(0, "dummy_button01") + Button(1, "dummy_button02") + Button(2, "dummy_button03") + "  } }\n";
}

// Root is the neutral screen every test starts from and returns to. Publish and Bare share the
// handler class but each has its own handler object. Bare runs it on a movie that is one empty
// group, without texts, buttons or clips. Landscape and portrait use the same movies, so a turn
// changes no content.
const char* const kPublishMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }
  SupportOrientationChange = 1 LandscapeMovie = pub_bg.cfg PortraitMovie = pub_bg.cfg
  Root = { Movie = pub_plain.cfg MovieP = pub_plain.cfg Handler = { Class = cDelayedActivationScreen } }
  Publish = { Movie = pub_full.cfg MovieP = pub_full.cfg Handler = { Class = cPublishToFBScreen } }
  Bare = { Movie = pub_plain.cfg MovieP = pub_plain.cfg Handler = { Class = cPublishToFBScreen } } }
)";

// The packages are built on the first call and shared by the tests after that. They are held by a
// plain static pointer that is never deleted, so no destructor runs for them at program exit.
zzgui::GuiPackages& PublishPackages()
{
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
        p->graphics["pub_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n"
                                                      "rectangle TitleRect 2.0 0.4 at 0 0.8 0\n");
        p->graphics["pub_root.qvm"] = zzgui::modelBytes("node Pivot\n");
        p->graphics["pub_panel.qvm"] = zzgui::modelBytes("rectangle MsgRect 2.7 0.4 at 0 0.5 0.02\n"
                                                         "rectangle StoryRect 2.7 0.6 at 0 0 0.02\n"
                                                         "node dummy_button01 at -0.75 -0.6 0.03\n"
                                                         "node dummy_button02 at 0 -0.6 0.03\n"
                                                         "node dummy_button03 at 0.75 -0.6 0.03\n");
        p->graphics["pub_button.qvm"] = zzgui::modelBytes("rectangle CaptionRect 0.6 0.2\n");
        // One track holds both clips: "in" covers 0 to 10 and fades Pivot from 0 to 1, "out"
        // covers 10 to 20 and fades it back. The length of "out" matters to the leaving test,
        // which looks at the screen three frames after Cancel and needs the clip to be still
        // running.
        p->graphics["pub_clips.qva"] =
            zzgui::animBytes("length 20\nrate 60\nclip in 0 10\nclip out 10 20\nnode space Pivot 1 linear-float\n"
                             "  key 0 0\n  key 10 1\n  key 20 0\n");
        p->config["pub_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = pub_bg.qvm\n"
                                  "  Home = { Class = cGUIQVGroupNode }\n"
                                  "  Back = { Class = cGUIQVGroupNode } }\n";
        p->config["pub_plain.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
        p->config["pub_full.cfg"] = Movie();
        p->config["pub_menu.cfg"] = kPublishMenu;
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The opening screen's side: counts the completion callbacks.
struct Opener {
    void OnFBPublishFinished() { ++finished; }
    // The delegate carries the plain address of this object, so the Opener must stay alive as long
    // as a composer may still call it. The fixture holds it as a member for that reason.
    Qv::Delegate<void()> Callback() { return Qv::Delegate<void()>::create<Opener, &Opener::OnFBPublishFinished>(this); }
    int finished = 0;
};

// Hands the event straight to the program's text input hook, without passing SDL's event queue.
// The result is whatever the hook answers, which the tests expect to be true while the keyboard is
// open.
bool TypeText(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event was zeroed and at most size - 1 bytes are copied, so the text always ends in a
    // zero. Anything longer than SDL's fixed text field is cut without notice, so keep typed test
    // texts short.
    std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    return offerTextInput(event);
}

bool Key(SDL_Keycode code)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = code;
    return offerTextInput(event);
}

class PublishToFBScreenTest : public ::testing::Test {
protected:
    // The strings, the player name, the tables and the process records are global, so they are set
    // before the driver starts the GUI that reads them. A fatal assertion here skips the test
    // body, but TearDown still runs, which is why the old values are saved early.
    void SetUp() override
    {
        FillTable(m_Strings, kPublishTexts);
        m_SavedStrings = StringTable::sInstance;
        StringTable::sInstance = &m_Strings;
        m_SavedName = net.GetUserOnlineName();
        net.SetUserOnlineName(Ucs2(u"Ada"));
        // An empty actor means there is no remote poster, so the post text equals the story text
        // until a test sets a name here.
        gVOZHandler.m_Config.FacebookActor = Qv::String();
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        // Only tables 1, 2 and 3 exist. The story test relies on this when it uses 42 and -1 as
        // unknown tables.
        for (int id : {1, 2, 3})
            gTableInfoHolder.GetCreateTableInfo(id);
        // The post record and the scripted preparation are static and would carry over from one
        // test to the next.
        cZoruzozFBPublishProcess::ResetRecordForTest();
        cZoruzozPrepareFBPublishProcess::ResetForTest();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(PublishPackages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("pub_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        // Composers are opened forward from Root, so Root must be active first; it is the screen
        // that cancelling, a good post and a failed preparation lead back to.
        ASSERT_TRUE(Reach("Root", [this] { m_Layer->Activate(Qv::PureString("Root"), 0); }));
    }
    void TearDown() override
    {
        // The driver goes first, while the test's strings and name are still in place for anything
        // it shuts down. The string table pointer must be put back here, because m_Strings dies
        // with the fixture right afterwards.
        m_Driver.reset();
        StringTable::sInstance = m_SavedStrings;
        net.SetUserOnlineName(m_SavedName);
        gVOZHandler.m_Config.FacebookActor = Qv::String();
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        cZoruzozFBPublishProcess::ResetRecordForTest();
        cZoruzozPrepareFBPublishProcess::ResetForTest();
    }

    template<class F>
    bool Reach(const char* name, F&& go)
    {
        // The action runs once, then up to 120 frames are drawn until the named screen is both
        // current and active. The check comes before each frame, so a screen that is already there
        // costs no frame. Passing an empty action simply waits for a move that is already under
        // way.
        go();
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    // Returns null both for an unknown screen and for one with another handler class, such as
    // Root. The handler stays with its screen between visits, so a pointer from an earlier visit
    // can still be asked for its state.
    cPublishToFBScreen* Composer(const char* name = "Publish") const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<cPublishToFBScreen*>(screen->GetHandler()) : nullptr;
    }
    // The composer opened as the result screen opens it, and ready.
    cPublishToFBScreen* Open(int kind, int table, Qv::s64 value, const char* name = "Publish")
    {
        // The story and the callback are set before navigating, because the composer builds its
        // texts as it opens. The checks here are EXPECTs since the function returns a value, and
        // gtest's fatal ASSERTs work only in void functions. Callers therefore have to assert that
        // the result is not null.
        cPublishToFBScreen* composer = Composer(name);
        EXPECT_NE(composer, nullptr);
        if (!composer)
            return nullptr;
        composer->SetStory(kind, table, value);
        composer->SetCompletionCallback(m_Opener.Callback());
        EXPECT_TRUE(Reach(name, [this, name] { m_Layer->NavForward(Qv::PureString(name), 0, 0); }));
        // An active screen is not yet a ready composer, as the preparation may still be running.
        // It gets up to ten more frames to finish.
        for (int i = 0; i < 10 && composer->GetState() != cPublishToFBScreen::StateReady; ++i)
            m_Driver->frame();
        EXPECT_EQ(composer->GetState(), cPublishToFBScreen::StateReady);
        return composer;
    }
    bool OnScreen(const char* name) const
    {
        GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
        return current && current->GetName() == Qv::PureString(name);
    }

    // StringTable::sInstance points at this member during a test, so it must not be replaced or
    // destroyed before TearDown has restored the old pointer.
    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
    Qv::Ucs2 m_SavedName;
    Opener m_Opener;
    // Declared after m_Strings and m_Opener, so that even without TearDown it would be destroyed
    // before the objects its screens refer to.
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // A borrowed pointer into the GUI that the driver runs. It must not be used once m_Driver has
    // been reset.
    cTOVScreenLayer* m_Layer = nullptr;
};

} // namespace

// The top draw is (count - 1) * 1024. For six variants the draws run from 0 to 5120, which makes
// 5121 values: variants 1 to 5 get 1024 each and variant 6 gets the single one left over. For
// three variants it is 2 * 1024 + 1 = 2049 values.
TEST(PublishToFBVariants, EachVariantTakesAnEqualShareOfTheDrawAndTheLastOnlyItsTop)
{
    const struct {
        int count;
        int top;
    } cases[] = {{6, 5120}, {3, 2048}};
    for (const auto& c : cases) {
        // Variants count from 1, so slot 0 stays unused and the vector needs one extra place. The
        // fatal range checks below run before the index is used.
        std::vector<int> hits(size_t(c.count) + 1, 0);
        for (int r = 0; r <= c.top; ++r) {
            const int n = cPublishToFBScreen::VariantOfDraw(r, c.count);
            ASSERT_GE(n, 1);
            ASSERT_LE(n, c.count);
            ++hits[size_t(n)];
        }
        for (int n = 1; n < c.count; ++n)
            EXPECT_EQ(hits[size_t(n)], 1024) << c.count << " variant " << n;
        EXPECT_EQ(hits[size_t(c.count)], 1) << c.count;
    }
}

TEST(PublishToFBVariants, PostKeysFollowTheKindAndAnUnknownKindIsTheGeneralPost)
{
    // The variant is random, so the generator is seeded to make each run repeat the same draws,
    // and every kind is tried 50 times.
    Qv::fastRandom.setState(12345);
    const struct {
        int kind;
        const char* prefix;
        int count;
        int kindAfter;
    } cases[] = {{0, "GENERAL_SCORE_POST0", 1, 0},  {1, "BEST_SCORE_POST0", 6, 1}, {2, "FRIENDS_FIRST_POST0", 3, 2},
                 {3, "VELOR_HERO_POST0", 3, 3},     {4, "ALLTIME_POST0", 3, 4},   {7, "GENERAL_SCORE_POST0", 1, 0},
                 {-1, "GENERAL_SCORE_POST0", 1, 0}};
    for (const auto& c : cases) {
        for (int draw = 0; draw < 50; ++draw) {
            // PostKey takes the kind by reference and may rewrite it: 7 and -1 both come back as
            // 0. A fresh copy per draw keeps each call starting from the kind in the table.
            int kind = c.kind;
            const Qv::EmbeddedString<64> key = cPublishToFBScreen::PostKey(kind);
            const std::string text(key.view().chars(), size_t(key.view().length()));
            const std::string prefix(c.prefix);
            ASSERT_EQ(text.substr(0, prefix.size()), prefix) << c.kind;
            // The prefix already contains the leading zero, so for "BEST_SCORE_POST04" only "4" is
            // left to parse.
            const int n = std::stoi(text.substr(prefix.size()));
            EXPECT_GE(n, 1);
            EXPECT_LE(n, c.count) << text;
            EXPECT_EQ(kind, c.kindAfter);
        }
    }
}

// In our strings %1% is the name, %2% the score with thousands separators and %3% the table's
// name. Unknown tables fall back to the first table's name, hence Tide for 42 and -1. Kind 3 has
// no third parameter, so its table must not show up. Kinds 0 and 3 have fixed texts here, which
// allows exact comparison.
TEST_F(PublishToFBScreenTest, TheStoryShowsTheNameScoreAndTableAndThePostTheRemotePoster)
{
    const struct {
        int kind;
        int table;
        Qv::s64 value;
        const char16_t* story;
        int kindAfter;
    } cases[] = {
        {0, 1, 1234567, u"general Ada 1,234,567 Tide", 0},
        {7, 2, 5, u"general Ada 5 Ember", 0},
        {0, 3, 0, u"general Ada 0 Gale", 0},
        {0, 42, 10, u"general Ada 10 Tide", 0}, // a table the catalogue lacks
        {0, -1, 10, u"general Ada 10 Tide", 0},
        {3, 2, 987654321, u"hero Ada 987,654,321", 3}, // name and score only
    };
    for (const auto& c : cases) {
        cPublishToFBScreen* composer = Open(c.kind, c.table, c.value);
        ASSERT_NE(composer, nullptr);
        EXPECT_EQ(Text16(composer->GetStoryText()), c.story) << c.kind << " " << c.table;
        EXPECT_EQ(composer->GetStoryKind(), c.kindAfter);
        EXPECT_EQ(Text16(composer->GetPostText()), Text16(composer->GetStoryText())) << "no remote poster";
        // Each row leaves through Cancel and waits for Root, so the next Open is a new visit with
        // a new story.
        composer->OnClicked(cPublishToFBScreen::ButtonCancel);
        ASSERT_TRUE(Reach("Root", [] {}));
    }

    // The actor is UTF-8 and has to arrive as the single unit U+00EB. The "%n" inside it must pass
    // through the parameter replacement untouched. The story keeps showing Ada, since only the
    // post names the remote poster.
    gVOZHandler.m_Config.FacebookActor = Qv::String("Zo\xC3\xAB %n");
    cPublishToFBScreen* composer = Open(0, 1, 10);
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(Text16(composer->GetStoryText()), u"general Ada 10 Tide");
    EXPECT_EQ(Text16(composer->GetPostText()), u"general Zo\u00eb %n 10 Tide");
}

TEST_F(PublishToFBScreenTest, AnEmptyMessagePreviewsTheEditHintAndTheButtonsStand)
{
    cPublishToFBScreen* composer = Open(1, 1, 100);
    ASSERT_NE(composer, nullptr);
    EXPECT_TRUE(composer->GetMessage().isEmpty());
    EXPECT_EQ(Text16(composer->GetPreviewMessage()), u"Write a message");
    // Position and code differ: the middle button has code 3 and the right one code 1. The edit
    // button has its label but is not shown, while the other tests still trigger editing through
    // its code.
    const struct {
        int position;
        int code;
        const char* key;
        bool shown;
    } buttons[] = {{0, 0, "PUBLISH", true}, {1, 3, "EDIT_TEXT_MSG", false}, {2, 1, "MBCANCEL", true}};
    for (const auto& b : buttons) {
        cGUIMsgBoxButton& button = composer->GetButton(b.position);
        EXPECT_EQ(button.m_ButtonId, b.code) << b.position;
        EXPECT_EQ(std::string(button.GetLabelKey().chars(), size_t(button.GetLabelKey().length())), b.key);
        EXPECT_EQ(button.IsShown(), b.shown) << b.position;
    }
    // A missing key shows its own name.
    StringTable empty;
    FillTable(empty, "");
    // The empty table is a local, so the pointer has to be switched back before the test ends.
    // Only the preview is rebuilt in between.
    StringTable::sInstance = &empty;
    composer->SetupPreview();
    EXPECT_EQ(Text16(composer->GetPreviewMessage()), u"EDIT_TEXT_MSG");
    StringTable::sInstance = &m_Strings;
}

TEST_F(PublishToFBScreenTest, TheKeyboardEditsTheMessageAndEscapeKeepsTheOldOne)
{
    ASSERT_NE(cPublishToFBScreen::GetKeyboardFactory(), nullptr) << "the platform dialogs install their keyboard";
    zzgui::RecordingMenuSounds sounds;
    cPublishToFBScreen* composer = Open(0, 1, 10);
    ASSERT_NE(composer, nullptr);

    // sendButton takes the route of a real press, which also plays the click sound; exactly one
    // sound is expected. Later steps call OnClicked directly, where only the effect on the state
    // matters.
    ASSERT_TRUE(m_Driver->sendButton(cPublishToFBScreen::ButtonEdit));
    EXPECT_EQ(composer->GetState(), cPublishToFBScreen::StateEditing);
    EXPECT_EQ(sounds.plays, std::vector<std::string>{"gomb_megnyomas"});
    // The keyboard needs a moment to open before it accepts text.
    m_Driver->frames(2);
    EXPECT_TRUE(TypeText("Hi %n there"));
    EXPECT_TRUE(Key(SDLK_RETURN));
    // Closing the keyboard is noticed on a later frame, so the state is polled for up to ten
    // frames and checked afterwards.
    for (int i = 0; i < 10 && composer->GetState() != cPublishToFBScreen::StateReady; ++i)
        m_Driver->frame();
    EXPECT_EQ(composer->GetState(), cPublishToFBScreen::StateReady);
    EXPECT_EQ(Text16(composer->GetMessage()), u"Hi %n there");
    // "%n" serves as a placeholder elsewhere in the program's texts, so a message containing it
    // must reach the preview without being treated as a format.
    EXPECT_EQ(Text16(composer->GetPreviewMessage()), u"Hi %n there") << "shown as typed";

    composer->OnClicked(cPublishToFBScreen::ButtonEdit);
    m_Driver->frames(2);
    // The second text is typed but dropped by Escape, so the message from the first round has to
    // survive.
    EXPECT_TRUE(TypeText("gone"));
    EXPECT_TRUE(Key(SDLK_ESCAPE));
    for (int i = 0; i < 10 && composer->GetState() != cPublishToFBScreen::StateReady; ++i)
        m_Driver->frame();
    EXPECT_EQ(composer->GetState(), cPublishToFBScreen::StateReady);
    EXPECT_EQ(Text16(composer->GetMessage()), u"Hi %n there");

    // While the keyboard is open the buttons do nothing.
    composer->OnClicked(cPublishToFBScreen::ButtonEdit);
    m_Driver->frame();
    composer->OnClicked(cPublishToFBScreen::ButtonPublish);
    composer->OnClicked(cPublishToFBScreen::ButtonCancel);
    EXPECT_EQ(composer->GetState(), cPublishToFBScreen::StateEditing);
    EXPECT_EQ(cZoruzozFBPublishProcess::GetPostCount(), 0);
    EXPECT_TRUE(OnScreen("Publish"));
    // Closes the keyboard and gives it some frames to finish, so no dialog is left open when the
    // fixture is torn down.
    EXPECT_TRUE(Key(SDLK_ESCAPE));
    m_Driver->frames(5);
}

TEST_F(PublishToFBScreenTest, AFailedPostKeepsTheScreenReadyAndAGoodOneCallsBackOnceAndGoesBack)
{
    cPublishToFBScreen* composer = Open(1, 2, 777);
    ASSERT_NE(composer, nullptr);
    // Kind 1 picks one of six texts at random, so the expected post is taken from the composer
    // itself before anything is sent.
    const std::u16string post = Text16(composer->GetPostText());

    cZoruzozFBPublishProcess::SetFailPosts(true);
    ASSERT_TRUE(m_Driver->sendButton(cPublishToFBScreen::ButtonPublish));
    EXPECT_EQ(composer->GetState(), cPublishToFBScreen::StatePublishing);
    // Nothing while the post is under way.
    composer->OnClicked(cPublishToFBScreen::ButtonPublish);
    composer->OnClicked(cPublishToFBScreen::ButtonEdit);
    composer->OnClicked(cPublishToFBScreen::ButtonCancel);
    EXPECT_EQ(composer->GetState(), cPublishToFBScreen::StatePublishing);
    // Only the first press reached the process. A failing post is recorded too, so after the retry
    // the count is 2.
    EXPECT_EQ(cZoruzozFBPublishProcess::GetPostCount(), 1);
    m_Driver->frames(5);
    EXPECT_EQ(composer->GetState(), cPublishToFBScreen::StateReady);
    EXPECT_TRUE(OnScreen("Publish"));
    EXPECT_EQ(m_Opener.finished, 0);

    cZoruzozFBPublishProcess::SetFailPosts(false);
    ASSERT_TRUE(m_Driver->sendButton(cPublishToFBScreen::ButtonPublish));
    ASSERT_TRUE(Reach("Root", [] {}));
    // Five more frames after arriving at Root would reveal a second callback.
    m_Driver->frames(5);
    EXPECT_EQ(m_Opener.finished, 1);
    ASSERT_EQ(cZoruzozFBPublishProcess::GetPostCount(), 2);
    // The record counts from 0: entry 0 is the failed attempt, entry 1 the good one.
    const cZoruzozFBPublishProcess::sPost& sent = cZoruzozFBPublishProcess::GetRecordedPost(1);
    // The edit hint is shown only in the preview; an untouched message is sent empty.
    EXPECT_TRUE(sent.m_Message.isEmpty());
    EXPECT_EQ(Text16(sent.m_PostText), post);
    EXPECT_EQ(sent.m_Table, 2);
    EXPECT_EQ(sent.m_Value, 777);
    EXPECT_FALSE(composer->GetCompletionCallback().isBound()) << "cleared on leaving";
}

TEST_F(PublishToFBScreenTest, ThePreparedNameIsUsedAndAFailedPreparationGoesBack)
{
    // The second argument is the scripted result: 0 lets the preparation succeed with this name,
    // and 5 below makes it fail. The prepared name takes the place of the online name Ada.
    cZoruzozPrepareFBPublishProcess::ScriptForTest(Ucs2(u"Ada Social"), 0);
    cPublishToFBScreen* composer = Open(0, 1, 10);
    ASSERT_NE(composer, nullptr);
    EXPECT_TRUE(composer->IsPrepared());
    EXPECT_EQ(Text16(composer->GetPlayerName()), u"Ada Social");
    EXPECT_EQ(Text16(composer->GetStoryText()), u"general Ada Social 10 Tide");
    composer->OnClicked(cPublishToFBScreen::ButtonCancel);
    ASSERT_TRUE(Reach("Root", [] {}));

    // Another screen of the class prepares anew, and fails: it goes back.
    cZoruzozPrepareFBPublishProcess::ScriptForTest(Ucs2(u""), 5);
    // Open cannot be used here, because it expects the composer to become ready. Bare has a
    // handler of its own, so the success on Publish does not count for it. The screen becomes
    // active first and only then returns to Root by itself.
    cPublishToFBScreen* bare = Composer("Bare");
    ASSERT_NE(bare, nullptr);
    bare->SetStory(0, 1, 10);
    ASSERT_TRUE(Reach("Bare", [this] { m_Layer->NavForward(Qv::PureString("Bare"), 0, 0); }));
    ASSERT_TRUE(Reach("Root", [] {}));
    EXPECT_FALSE(bare->IsPrepared());
}

TEST_F(PublishToFBScreenTest, ALongNameIsCutAndAMovieWithoutNodesStaysInert)
{
    std::u16string longName(300, u'x');
    net.SetUserOnlineName(Ucs2(longName.c_str()));
    cPublishToFBScreen* bare = Open(0, 1, 10, "Bare");
    ASSERT_NE(bare, nullptr);
    // The 300 characters exceed the capacity, and the name must fill it exactly rather than be
    // dropped. Getting ready and cancelling also have to work although the movie has none of the
    // nodes.
    EXPECT_EQ(bare->GetPlayerName().length(), cPublishToFBScreen::PlayerNameCapacity);
    bare->OnClicked(cPublishToFBScreen::ButtonCancel);
    ASSERT_TRUE(Reach("Root", [] {}));
}

TEST_F(PublishToFBScreenTest, ATurnKeepsTheMessageAndTheCallbackANewVisitStartsAfresh)
{
    cPublishToFBScreen* composer = Open(2, 1, 300);
    ASSERT_NE(composer, nullptr);
    composer->OnClicked(cPublishToFBScreen::ButtonEdit);
    m_Driver->frames(2);
    EXPECT_TRUE(TypeText("kept"));
    EXPECT_TRUE(Key(SDLK_RETURN));
    m_Driver->frames(5);
    ASSERT_EQ(Text16(composer->GetMessage()), u"kept");
    // Kind 2 has three texts that differ in their number, so comparing the story after the turn
    // shows whether the drawn variant was kept.
    const std::u16string story = Text16(composer->GetStoryText());

    m_Driver->setOrientation(1);
    m_Driver->frames(10);
    ASSERT_TRUE(Reach("Publish", [] {}));
    // The turn reopens the screen with ReactivationParam, which tells a rebuild from a new visit.
    // Message, variant and callback are kept in the first case; a new visit clears the message.
    EXPECT_EQ(composer->GetActivationParam(), cDelayedActivationScreen::ReactivationParam);
    EXPECT_EQ(composer->GetState(), cPublishToFBScreen::StateReady);
    EXPECT_EQ(Text16(composer->GetMessage()), u"kept");
    EXPECT_EQ(Text16(composer->GetStoryText()), story) << "the same draw";
    EXPECT_TRUE(composer->GetCompletionCallback().isBound());

    composer->OnClicked(cPublishToFBScreen::ButtonCancel);
    ASSERT_TRUE(Reach("Root", [] {}));
    EXPECT_FALSE(composer->GetCompletionCallback().isBound());
    // It is the same handler object as before, so an empty message means that opening has reset
    // it, not that a new object was made.
    ASSERT_EQ(Open(2, 1, 300), composer);
    EXPECT_TRUE(composer->GetMessage().isEmpty());
    EXPECT_EQ(Text16(composer->GetPreviewMessage()), u"Write a message");
    m_Driver->setOrientation(0);
    m_Driver->frames(10);
}

TEST_F(PublishToFBScreenTest, LeavingWaitsForTheOutClipAndAMovieWithoutOneLeavesAtOnce)
{
    const struct {
        const char* screen;
        bool clip;
    } cases[] = {{"Publish", true}, {"Bare", false}};
    for (const auto& c : cases) {
        cPublishToFBScreen* composer = Open(0, 1, 10, c.screen);
        ASSERT_NE(composer, nullptr);
        composer->OnClicked(cPublishToFBScreen::ButtonCancel);
        // Three frames are well inside the out clip, so Publish must still be deactivating. Bare
        // has no clip to wait for and must already have left that state.
        m_Driver->frames(3);
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(c.screen));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetState() == GUI::cGUIScreen::StateDeactivating, c.clip) << c.screen;
        ASSERT_TRUE(Reach("Root", [] {}));
    }
}

TEST_F(PublishToFBScreenTest, StoryAndPostTextsAreCutAtTheirCapacity)
{
    StringTable longTexts;
    // Only the two keys this post needs are defined. The 1500 letters alone exceed the capacity,
    // so the cut falls before the name, score and table are reached.
    FillTable(longTexts, "[GENERAL_SCORE_POST01]{" + std::string(1500, 'w') + " %1% %2% %3%}\n[IAP_01_NAME]{Tide}\n");
    StringTable::sInstance = &longTexts;
    // With an actor the post differs from the story, so both cuts are tested on separately built
    // texts.
    gVOZHandler.m_Config.FacebookActor = Qv::String("Actor");
    cPublishToFBScreen* composer = Open(0, 1, 10);
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->GetStoryText().length(), cPublishToFBScreen::TextCapacity);
    EXPECT_EQ(composer->GetPostText().length(), cPublishToFBScreen::TextCapacity);
    composer->OnClicked(cPublishToFBScreen::ButtonCancel);
    ASSERT_TRUE(Reach("Root", [] {}));
    StringTable::sInstance = &m_Strings;
}
