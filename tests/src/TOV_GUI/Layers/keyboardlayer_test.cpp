// The keyboard layer without drawing: it is up exactly while a keyboard or
// the shell's text entry is, takes every touch and button then, presses the
// key under a touch (held until released); its painter dims the screen,
// leaves the hidden cancel key out and shows pressed keys grey. The
// program's default layers hold it above the message boxes.
#include <gtest/gtest.h>

#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIInputData.h"
#include "TOV_GUI/KeyboardViewController.h"
#include "TOV_GUI/Layers/KeyboardViewLayer.h"
#include "TOV_GUI/Layers/TOVDefaultLayersHolder.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/loadrepository.h"
#include "render/uploadrepository.h"
#include "support/gui/guishell.h"
#include "_linux/ViewControllers.h"
#include "../tovguitext.h"

namespace {

using tovguitest::ucs2;

int keyIndex(const KeyboardViewController& keyboard, const char* title)
{
    const auto& keys = keyboard.GetKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (std::string(keys[i].title.chars(), size_t(keys[i].title.length())) == title)
            return int(i);
    return -1;
}

GUI::sTouchEventData touchAt(const KeyboardViewController& keyboard, int key, Qv::u32 type)
{
    const sKeyRect& frame = keyboard.GetKeys()[size_t(key)].frame;
    GUI::sTouchEventData touch;
    touch.m_X = keyboard.GetKeyboardFrame().x + frame.x + frame.width / 2;
    touch.m_Y = keyboard.GetKeyboardFrame().y + frame.y + frame.height / 2;
    touch.m_Type = type;
    return touch;
}

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

Rgba pixel(const cKeyboardPainter& painter, int x, int y)
{
    const Qv::u8* p = &painter.GetPixels()[(size_t(y) * size_t(painter.GetWidth()) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(KeyboardLayer, UpWhileAKeyboardOrTheTextEntryIsAndTakingTheirTouches)
{
    cKeyboardViewLayer layer;
    EXPECT_FALSE(layer.IsActive());
    GUI::sButtonEventData button{};
    EXPECT_FALSE(layer.OnButtonEvent(button));

    KeyboardViewController keyboard;
    keyboard.viewDidLoad(640, 360);
    keyboard.show(ucs2(u"Title"), ucs2(u""), 1, 30, true);
    EXPECT_TRUE(layer.IsActive());
    EXPECT_TRUE(layer.OnButtonEvent(button));
    const int q = keyIndex(keyboard, "q");
    GUI::sTouchEventData touch = touchAt(keyboard, q, GUI::sTouchEventData::Begin);
    EXPECT_TRUE(layer.OnTouchEvent(touch));
    EXPECT_EQ(layer.GetPressedKey(), q);
    touch.m_Type = GUI::sTouchEventData::Move;
    EXPECT_TRUE(layer.OnTouchEvent(touch));
    touch.m_Type = GUI::sTouchEventData::End;
    EXPECT_TRUE(layer.OnTouchEvent(touch));
    EXPECT_EQ(layer.GetPressedKey(), -1);
    // A second finger and a touch beside the keys do nothing, but are taken.
    touch = touchAt(keyboard, q, GUI::sTouchEventData::Begin);
    touch.m_Flags = GUI::sTouchEventData::FlagNotPrimary;
    EXPECT_TRUE(layer.OnTouchEvent(touch));
    GUI::sTouchEventData outside;
    outside.m_X = 1;
    outside.m_Y = 1;
    EXPECT_TRUE(layer.OnTouchEvent(outside));
    EXPECT_EQ(layer.GetPressedKey(), -1);
    EXPECT_EQ(keyboard.GetFieldText(), u"q");
    keyboard.hide();
    EXPECT_FALSE(layer.IsActive());

    CustomKeyboardViewController entry;
    entry.Show();
    EXPECT_TRUE(layer.IsActive());
    EXPECT_TRUE(layer.OnTouchEvent(outside));
    entry.Hide();
    EXPECT_FALSE(layer.IsActive());
}

TEST(KeyboardLayer, ThePainterDimsTheScreenAndDrawsTheShownKeys)
{
    KeyboardViewController keyboard;
    keyboard.viewDidLoad(640, 360);
    keyboard.show(ucs2(u"Title"), ucs2(u""), 1, 30, false);
    cKeyboardPainter painter;
    painter.Begin(640, 360);
    const int ok = keyIndex(keyboard, "ok");
    painter.PaintKeyboard(keyboard, ok);
    // Above the field: the dimmed screen.
    EXPECT_EQ(pixel(painter, 5, 5), (Rgba{0, 0, 0, 179}));
    // The grid's background between keys, and where the hidden cancel key is.
    const sKeyRect& grid = keyboard.GetKeyboardFrame();
    EXPECT_EQ(pixel(painter, 1, grid.y + 1), (Rgba{170, 170, 170, 255}));
    const sKeyRect& cancel = keyboard.GetKeys()[size_t(keyIndex(keyboard, "cancel"))].frame;
    EXPECT_EQ(pixel(painter, grid.x + cancel.x + 3, grid.y + cancel.y + cancel.height / 2),
              (Rgba{170, 170, 170, 255}));
    // A key: black border, white inside; the pressed one grey.
    const sKeyRect& space = keyboard.GetKeys()[size_t(keyIndex(keyboard, "space"))].frame;
    EXPECT_EQ(pixel(painter, grid.x + space.x + space.width / 2, grid.y + space.y), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(painter, grid.x + space.x + 3, grid.y + space.y + space.height / 2), (Rgba{255, 255, 255, 255}));
    const sKeyRect& okFrame = keyboard.GetKeys()[size_t(ok)].frame;
    EXPECT_EQ(pixel(painter, grid.x + okFrame.x + 3, grid.y + okFrame.y + okFrame.height / 2),
              (Rgba{128, 128, 128, 255}));
    // The rounded corner leaves the key's very corner to the grid.
    EXPECT_EQ(pixel(painter, grid.x + space.x, grid.y + space.y), (Rgba{170, 170, 170, 255}));
    // The field is white.
    const sKeyRect& field = keyboard.GetFieldFrame();
    EXPECT_EQ(pixel(painter, field.x + field.width - 2, field.y + 1), (Rgba{255, 255, 255, 255}));
    keyboard.hide();
}

TEST(KeyboardLayer, ThePainterClipsToItsImage)
{
    cKeyboardPainter painter;
    painter.Begin(8, 4);
    painter.FillRect({-5, -5, 100, 100}, cKeyboardPainter::White);
    painter.FillRoundedRect({6, 2, 40, 40}, 0, cKeyboardPainter::Black);
    painter.FillRoundedRect({1, 1, 0, 5}, 10, cKeyboardPainter::Black);
    painter.DrawText(u"no font", {0, 0, 8, 4}, 4, 1, cKeyboardPainter::Black);
    EXPECT_EQ(painter.TextWidth(u"no font", 10), 0);
    EXPECT_EQ(pixel(painter, 0, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixel(painter, 7, 3), (Rgba{0, 0, 0, 255}));
    painter.Begin(-3, 0);
    EXPECT_TRUE(painter.GetPixels().empty());
    painter.FillRect({0, 0, 3, 3}, cKeyboardPainter::White);
}

TEST(KeyboardLayer, TheProgramsDefaultLayersHoldItAboveTheBoxes)
{
    zzgui::GuiShell shell(ZZ_PROGRAM_DATA_DIR);
    cTOVDefaultLayersHolder& holder = shell.holder().GetDefaultLayersHolder();
    Qv::LoadRepository load;
    Qv::UploadRepository upload;
    holder.addTo(load);
    holder.initialize(upload);
    holder.postInitialize();
    EXPECT_NE(holder.FindLayer<cKeyboardViewLayer>().get(), nullptr);
    EXPECT_GT(GUI::gGUI.FindGUILayer(Qv::PureString("Keyboard")), GUI::gGUI.FindGUILayer(Qv::PureString("MsgBox")));
    holder.destroy();
}

} // namespace
