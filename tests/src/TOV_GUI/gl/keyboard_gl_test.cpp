// Our on-screen keyboard drawn headless over the frame against a reference
// image: the title, the typed text (with a letter outside ASCII) and a key
// held under the finger; then the shell's one-line text entry.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "TOV_GUI/KeyboardViewController.h"
#include "TOV_GUI/Layers/KeyboardViewLayer.h"
#include "applet.h"
#include "../tovguiengine.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "_linux/ViewControllers.h"

namespace {

constexpr int kKeyboardWidth = 640;
constexpr int kKeyboardHeight = 360;

// One set of packages for both tests, made on first use and never deleted. Its menu holds nothing
// but the keyboard layer.
zzgui::GuiPackages& KeyboardPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        p->config["keyboard_gl_menu.cfg"] = "Keyboard = { Class = cKeyboardViewLayer Priority = 110 }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The length counts 16-bit units up to the terminating zero, so a character outside the basic
// plane would count as two.
Qv::PureUcs2 ucs2(const char16_t* text)
{
    return Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(text), Qv::s32(std::char_traits<char16_t>::length(text)));
}

void typeText(const char* utf8)
{
    // Zeroed as a whole, and the copy below leaves the last byte of the text alone, so the text
    // ends in a zero even when it is cut.
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    offerTextInput(event);
}

// The centre of a key on the screen.
void keyCentre(const KeyboardViewController& keyboard, const char* title, int& x, int& y)
{
    for (const auto& key : keyboard.GetKeys()) {
        if (std::string(key.title.chars(), size_t(key.title.length())) == title) {
            // A key's frame is relative to the keyboard's, so the keyboard's origin is added to
            // get screen coordinates.
            x = keyboard.GetKeyboardFrame().x + key.frame.x + key.frame.width / 2;
            y = keyboard.GetKeyboardFrame().y + key.frame.y + key.frame.height / 2;
            return;
        }
    }
    // The test is marked as failed but goes on, with x and y still at their former values.
    ADD_FAILURE() << "no key " << title;
}

// The driver owns the frame and the layer is only looked up in the GUI. Both text controllers are
// members, so TearDown can hide them whichever test ran.
class KeyboardDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(KeyboardPackages(),
                                                           kKeyboardWidth, kKeyboardHeight, false, true);
        // TearDown runs after a skip too, which is why it asks whether the driver works before
        // drawing frames.
        if (!m_Driver->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("keyboard_gl_menu.cfg")));
        ASSERT_TRUE(m_Driver->start(menu));
        m_Layer = dynamic_cast<cKeyboardViewLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Keyboard")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Driver->frame();
    }
    void TearDown() override
    {
        m_Keyboard.hide();
        m_Entry.Hide();
        if (m_Driver && m_Driver->ok())
            m_Driver->frames(2);
        // Reset by hand, because members are destroyed in reverse order and the driver, declared
        // first, would otherwise outlive the two controllers.
        m_Driver.reset();
    }

    void Touch(int x, int y, Qv::u32 type)
    {
        GUI::sTouchEventData touch;
        // The same id for each event makes a Begin and its End belong to one finger.
        touch.m_TouchId = 3;
        touch.m_X = x;
        touch.m_Y = y;
        touch.m_Type = type;
        EXPECT_TRUE(m_Layer->OnTouchEvent(touch));
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cKeyboardViewLayer* m_Layer = nullptr;
    KeyboardViewController m_Keyboard;
    CustomKeyboardViewController m_Entry;
};

TEST_F(KeyboardDrawing, TitleTypedTextAndAHeldKey)
{
    EXPECT_FALSE(m_Layer->IsActive());
    m_Keyboard.viewDidLoad(kKeyboardWidth, kKeyboardHeight);
    m_Keyboard.show(ucs2(u"Nickname"), ucs2(u"guest"), 1, 30, true);
    EXPECT_TRUE(m_Layer->IsActive());
    int x = 0, y = 0;
    // The default text is replaced by what is typed: a capital by shift,
    // letters by touch and by the physical keyboard.
    keyCentre(m_Keyboard, "shift", x, y);
    Touch(x, y, GUI::sTouchEventData::Begin);
    Touch(x, y, GUI::sTouchEventData::End);
    keyCentre(m_Keyboard, "Z", x, y);
    Touch(x, y, GUI::sTouchEventData::Begin);
    Touch(x, y, GUI::sTouchEventData::End);
    // An o and one letter of two UTF-8 bytes, given in a single event.
    typeText("o\xC3\xAB");
    keyCentre(m_Keyboard, "m", x, y);
    // No End follows yet, so the key is still held when the picture is taken. Its letter is
    // already in the text, so keys act on the press.
    Touch(x, y, GUI::sTouchEventData::Begin);
    // The capital Z and the small m show that shift held for one letter only. The escape ends
    // before the m because m is no hexadecimal digit.
    EXPECT_EQ(std::string(m_Keyboard.getResultString().chars(), size_t(m_Keyboard.getResultString().length())),
              "Zo\xC3\xABm");
    EXPECT_GE(m_Layer->GetPressedKey(), 0);
    m_Driver->frames(2);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_keyboard_view"));
    Touch(x, y, GUI::sTouchEventData::End);
    EXPECT_EQ(m_Layer->GetPressedKey(), -1);
    // Ok closes it; nothing is drawn any more.
    keyCentre(m_Keyboard, "ok", x, y);
    Touch(x, y, GUI::sTouchEventData::Begin);
    // The press alone finishes the keyboard; no End is sent for this key.
    EXPECT_TRUE(m_Keyboard.isFinished());
    EXPECT_FALSE(m_Layer->IsActive());
}

TEST_F(KeyboardDrawing, TheShellsTextEntryShowsAsOneLine)
{
    // The entry uses the same layer as the keyboard, which becomes active without the keyboard
    // having been loaded or shown.
    m_Entry.Show();
    typeText("Hello Zo\xC3\xAB");
    EXPECT_TRUE(m_Layer->IsActive());
    m_Driver->frames(2);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_keyboard_entry"));
    m_Entry.Hide();
    EXPECT_FALSE(m_Layer->IsActive());
}

} // namespace
