// The widget screen drawn headless: a list box of 100 items whose rows show
// a face for each item and a mark on the cursor's row, and a scroll bar
// beside it. The player drags the bar's thumb half-way down with the mouse
// and steps the cursor with the arrow keys (the scripted player through the
// display layer and the GUI input); the list's window and the thumb follow,
// and the drawing matches its reference image.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/Components/GUIListBox.h"
#include "GUI/Components/GUIScrollBar.h"
#include "Components/widgettest.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "scene/materialrepository.h"
#include "support/gl/headlessgl.h"
#include "support/input/scriptedinput.h"

namespace {

constexpr int kViewWidth = 400;
constexpr int kViewHeight = 300;

// Rows "Root.List.Row0" .. with their "Face" shown for items of the list and
// their "Mark" for the selected row.
class MarkedRows : public cGUIListBox::cHandlerInterface {
public:
    explicit MarkedRows(int items) : m_Items(items) {}
    int GetDataSize() override { return m_Items; }
    int Initialize(GUI::cGUIComponentGroup*, GUI::cGUITouchHandler*, cGUIQVMovieNodeOwner* owner) override
    {
        for (int i = 0; i < 7; ++i) {
            const std::string row = "Row" + std::to_string(i);
            m_Faces[i].Set(owner->GetMovie(), owner->FindNodeByName(Qv::PureString((row + ".Face").c_str())));
            m_Marks[i].Set(owner->GetMovie(), owner->FindNodeByName(Qv::PureString((row + ".Mark").c_str())));
        }
        return 7;
    }
    int OnMovieChanged(GUI::cGUIComponentGroup*, GUI::cGUITouchHandler*, cGUIQVMovieNodeOwner*) override { return 7; }
    void SetupRow(GUI::cGUIComponentGroup*, int row, int item, bool selected) override
    {
        if (item >= 0 && item < m_Items)
            m_Faces[row].Show();
        else
            m_Faces[row].Hide();
        Mark(row, selected);
    }
    void SetFocused(GUI::cGUIComponentGroup*, int row, int) override
    {
        for (int i = 0; i < 7; ++i)
            Mark(i, i == row);
    }
    void Mark(int row, bool on)
    {
        if (on)
            m_Marks[row].Show();
        else
            m_Marks[row].Hide();
    }

    int m_Items;
    cGUIQVMovieNodeOwner m_Faces[7];
    cGUIQVMovieNodeOwner m_Marks[7];
};

class ListBoxGlTest : public widgettest::WidgetScreenTest {
protected:
    void SetUp() override
    {
        WidgetScreenTest::SetUp();
        m_Gl = std::make_unique<zztest::gl::HeadlessContext>(kViewWidth, kViewHeight);
        if (!m_Gl->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        m_Graphics = std::make_unique<Qv::Graphics>(m_Gl->context());
        m_Holder->context = &m_Gl->context();
        m_Holder->graphics = m_Graphics.get();
        WriteModel("listbox_widgets_model.txt", "listbox_widgets_model.qvm");
        WriteModel("listbox_thumb_model.txt", "listbox_thumb_model.qvm");
        WriteAnimation("listbox_rowscroll.txt", "listbox_rowscroll.qva");
        WriteMovie("listbox_widgets.cfg", "listbox_widgets.cfg");
        m_Screen = AddMovieScreen("Widgets", "listbox_widgets.cfg");
    }
    void TearDown() override
    {
        WidgetScreenTest::TearDown();
        m_Graphics.reset();
        m_Gl.reset();
    }
    // One application frame: the scripted player's step, then the root's.
    void Step(zztest::ScriptedInput& input, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            input.step();
            GUI::gGUI.Process(1.0f / 60.0f);
            GUI::gGUI.PreRender();
        }
    }
    // The view's pixel of a point of the plane (the view shows the same 16
    // x 12 units as the display).
    static int PixelX(float x) { return int(kViewWidth / 2.0f + x * kViewWidth / 16.0f); }
    static int PixelY(float y) { return int(kViewHeight / 2.0f - y * kViewHeight / 12.0f); }

    zztest::gl::Image Draw()
    {
        Qv::Graphics& graphics = *m_Graphics;
        graphics.lock();
        m_Gl->context().syncCachedStates();
        graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
        graphics.clear(3);
        Qv::materialRepository.updateMaterialManagers();
        m_Scene.updateOn(m_Gl->context());
        m_Scene.render(graphics, Qv::RenderFlags());
        m_Gl->context().setVertexAttribArrayEnable(0);
        zztest::gl::Image image = zztest::gl::readBack(m_Gl->context());
        graphics.unlock();
        return image;
    }

    std::unique_ptr<zztest::gl::HeadlessContext> m_Gl;
    std::unique_ptr<Qv::Graphics> m_Graphics;
    GUI::cGUIScreen* m_Screen = nullptr;
    cGUIListBox* m_List = nullptr;
    cGUIScrollBar* m_Bar = nullptr;
};

} // namespace

TEST_F(ListBoxGlTest, AListDrivenByItsScrollBarAndTheArrowsMatchesItsReference)
{
    StartScreens("Widgets", [this] {
        GUI::cGUIComponentGroup& group = m_Screen->GetComponentGroup();
        m_List = new cGUIListBox(&group, cGUIListBox::sDescriptor(), cGUIListBox::HandlerPtr(new MarkedRows(100)),
                                 m_Screen->GetMovie(), Qv::PureString("Root.List"), 1);
        m_Bar = new cGUIScrollBar(&group, m_Screen->GetMovie(), Qv::PureString("Root.Bar"), 2);
        m_Bar->SetTarget(m_List->GetScrollBarTarget());
        m_Screen->GetNavigationLayout().SetDefaultNode(&m_List->GetNavNode());
    });
    zztest::ScriptedInput input;
    Step(input, 2);
    ASSERT_TRUE(m_Bar->IsBarEnabled());

    // The thumb dragged from the top of the track to its middle.
    input.mouseDown(PixelX(4.0f), PixelY(2.4f));
    Step(input, 2);
    for (float y = 2.0f; y >= -0.01f; y -= 0.5f) {
        input.mouseMove(PixelX(4.0f), PixelY(y));
        Step(input);
    }
    Step(input, 2);
    input.mouseUp(PixelX(4.0f), PixelY(0.0f));
    Step(input, 3);
    EXPECT_EQ(m_List->GetTop(), 48);

    // Three steps down with the arrow key: the cursor goes from the window's
    // first row to its fourth.
    for (int i = 0; i < 3; ++i) {
        input.keyDown(SDLK_DOWN);
        Step(input);
        input.keyUp(SDLK_DOWN);
        Step(input, 2);
    }
    EXPECT_TRUE(m_List->IsFocused());
    EXPECT_EQ(m_List->GetTop(), 48);
    EXPECT_EQ(m_List->GetCursor(), 3);
    Step(input, 2);

    const zztest::gl::Image image = Draw();
    EXPECT_TRUE(zztest::gl::matchesReference(image, "gui_listbox_widgets"));
}
