/*
 * Runs the booster popups frame by frame against scripted data. The popups ask for codes, packs,
 * effects and purchases through a service table, whose functions read one shared World that a test
 * may change at any time. A test opens a box instance, the message box handler passes it to the
 * popup layer, and the test then presses components and runs frames until the instance has a
 * result. The GUI packages are built once and shared by the tests, while the World, driver and
 * layer are renewed for each. Teardown has to end boxes, purchase and booster handler while the
 * driver can still run frames.
 */
#pragma once
// What the booster popups' tests share: the program's GUI with the popup
// layer over a plain backdrop, binding the four booster popups exactly as
// the program's layer configuration does; test texts of their keys; the
// boosters the popups are asked about, scripted; and a purchase that ends
// as the test says.
//
// The scripted boosters: 0 "buyin", 1 "buyin50", 2 "SpeedUp", 3 none. Each
// has a default pack (product, size, kind) the test may change.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"
#include "producttestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "support/testsupport.h"

namespace mekboostertest {

using zzgui::asciiOf;

// The length is passed explicitly, so the copy does not depend on a terminating zero.
inline std::string Ascii(const Qv::PureString& text) { return std::string(text.chars(), size_t(text.length())); }
// A picture's name without its path.
inline std::string FileOf(const Qv::PureString& name)
{
    const std::string path = Ascii(name);
    // Either a slash or a bar ends the path, so "gui/a|b.qvt" gives "b.qvt". With neither,
    // find_last_of returns npos, adding 1 wraps to 0, and the whole name is returned.
    return path.substr(path.find_last_of("/|") + 1);
}
// An unbound node counts as not shown, so a test that expects a hidden node should check IsValid()
// separately.
inline bool NodeShown(const cGUIQVMovieNodeOwner& node) { return node.IsValid() && node.GetNode()->IsVisible(); }

// A purchase that runs until the test ends it.
class FakeBuy : public cMEKBuyBoosterProcess {
public:
    FakeBuy(const Qv::PureString& code, float price, const Qv::String& currency, bool quiet)
        : cMEKBuyBoosterProcess(code, 0, price, currency, quiet), code(code), price(price), currency(currency),
          quiet(quiet)
    {
        ClearError();
    }
    bool OnStart(double) override { return true; }
    // False means the work is not done, so the purchase keeps running until Succeed() or Fail()
    // sets its state.
    bool OnWork(double) override { return false; }
    bool OnStop(double) override { return true; }
    bool OnCancel(double) override { return true; }
    void Succeed() { SetState(PlatformLib::eProcessState::Finished); }
    void Fail()
    {
        // The error is set before the state, so that whoever sees the purchase finished also sees
        // that it failed. Without it the end would look the same as Succeed().
        SetError(5);
        SetState(PlatformLib::eProcessState::Finished);
    }

    Qv::String code;
    float price;
    Qv::String currency;
    bool quiet;
};

// The effect is the first number in texts such as "Token desc %n/%n": with 7 and three tokens the
// popup shows "Token desc 7/3".
struct World {
    sMEKBoosterSKU packs[4];
    int effect = 7;
    int purchases = 0;
    PlatformLib::PPtr<FakeBuy> purchase;
};
inline World& TheWorld()
{
    static World world;
    return world;
}

// The size is narrowed to 16 signed bits and the kind to 8 unsigned bits, so keep them within
// 32767 and 255.
inline sMEKBoosterSKU Pack(const char* product, int size, int kind)
{
    sMEKBoosterSKU pack;
    pack.SetProductId(Qv::PureString(product));
    pack.m_PackSize = Qv::s16(size);
    pack.m_ListIndex = Qv::u8(kind);
    return pack;
}

inline const MEKBoosterPopups::sServices& FakeServices()
{
    // The table is constant but its functions look up TheWorld() on every call, so a change made
    // by a test counts from the next call on.
    static const MEKBoosterPopups::sServices services = {
        [](int index) {
            static const char* const codes[] = {"buyin", "buyin50", "SpeedUp"};
            // Index 3 is in range for the packs but has no code: it gives an empty string, as does
            // any index outside 0 to 2.
            return index >= 0 && index < 3 ? Qv::String(Qv::PureString(codes[index])) : Qv::String();
        },
        [](int index) { return index >= 0 && index < 4 ? TheWorld().packs[index] : sMEKBoosterSKU(); },
        [](const Qv::PureString&) { return TheWorld().effect; },
        [](const Qv::PureString& code, float price, const Qv::String& currency, bool quiet) {
            ++TheWorld().purchases;
            // The World keeps its own reference so the test can end the purchase later. A second
            // purchase replaces it here, while the first lives on only as long as its caller holds
            // it.
            TheWorld().purchase = new FakeBuy(code, price, currency, quiet);
            return PlatformLib::PPtr<cMEKBuyBoosterProcess>(TheWorld().purchase.Get());
        },
    };
    return services;
}

// The line of the program's layer configuration that binds the popup.
inline std::string ProgramBinding(const std::string& key)
{
    const std::string layers = zztest::readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
    // The leading newline and trailing space make the key match only as a whole word at the start
    // of a line.
    const size_t at = layers.find("\n" + key + " ");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << key << " in the program's layers.cfg";
        return std::string();
    }
    // Takes the line with its newline, so that bindings can be joined directly. With the match at
    // 10 and the next newline at 30, it copies 20 characters, 11 to 30. On a last line without a
    // newline the length is huge and substr stops at the end of the text.
    return layers.substr(at + 1, layers.find('\n', at + 1) - at);
}

inline zzgui::GuiPackages& Packages()
{
    // Built on first use and deliberately never deleted, so every later driver can use the same
    // packages.
    static zzgui::GuiPackages* packages = [] {
        const std::string gui = std::string(ZZ_PROGRAM_DATA_DIR) + "gui/";
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, gui);
        for (const char* movie : {"booster_popup.cfg", "booster_use_popup.cfg", "award_popup.cfg", "gift_popup.cfg"})
            p->config[movie] = zzgui::packedConfig(gui, movie);
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        // The Camera name must match the one in the backdrop model above. Both orientations use
        // the same movie.
        p->config["booster_menu.cfg"] = "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }\n"
                                        "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI\n"
                                        "  LandscapeMovie = backdrop.cfg PortraitMovie = backdrop.cfg }\n" +
                                        ProgramBinding("PopupScreens.PurchaseBoosterScreen") +
                                        ProgramBinding("PopupScreens.UseBoosterScreen") +
                                        ProgramBinding("PopupScreens.AwardBoosterScreen") +
                                        ProgramBinding("PopupScreens.GiftBoosterScreen");
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Test texts: each shows its key's gist and its parameters.
constexpr const char* kStrings =
    "[BUY]{Buy}\n[GUI_YES]{Yes}\n[GUI_NO]{No}\n[GUI_BACK]{Back}\n[BOOSTER_USE]{Use}\n[BOOSTER_COLLECT]{Collect}\n"
    "[PIECE_MULTIPLIER]{x%n}\n[BUYINTOKEN_PURCHASE_CANCEL]{Sure?}\n"
    "[BUYIN_NORMAL_NAME]{Tokens}\n[BUYIN_NORMAL_DESC]{Token desc %n/%n}\n[BUYIN_VIP_NAME]{VIP tokens}\n"
    "[BUYIN_VIP_DESC]{VIP desc}\n[BUYIN_SPECIAL_NAME]{Special tokens}\n[BUYIN_SPECIAL_DESC]{Special desc}\n"
    "[BUYIN50_NORMAL_NAME]{Chest}\n[BUYIN50_NORMAL_DESC]{Chest desc %n}\n"
    "[SPEEDUP_NORMAL_NAME]{Speed}\n[SPEEDUP_NORMAL_DESC]{Speed desc %n}\n"
    "[BEAT_OWN_RECORD_REWARD_DESC]{Record}\n[REWARD_RESURRECTION_TOKENS]{Link reward %n/%n}\n"
    "[GIFT_BUYIN_TITLE]{Gift}\n[GIFT_BUYIN_DESC]{Gift desc}\n";

class BoosterPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        // Drops whatever the previous test left, including its purchase. Pack 3 is not filled
        // below and stays at its default.
        TheWorld() = World();
        TheWorld().packs[0] = Pack("zz.buyin5", 5, 0);
        TheWorld().packs[1] = Pack("zz.buyin50", 50, 0);
        TheWorld().packs[2] = Pack("zz.speed", 3, 0);
        MEKBoosterPopups::SetServices(&FakeServices());
        // Prices cached by an earlier test would otherwise show up in this one.
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        m_Layer = zzgui::startPopupMenu(*m_Driver, "booster_menu.cfg");
        ASSERT_NE(m_Layer, nullptr);
        // The channels take boxes once they have worked.
        m_Driver->frames(2);
    }
    void TearDown() override
    {
        // SetUp may have stopped early, hence the checks for null here and below.
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        if (TheWorld().purchase && !TheWorld().purchase->IsEnded())
            TheWorld().purchase->Succeed();
        // The World is static, so without this the purchase would outlive the test.
        TheWorld().purchase = nullptr;
        // The purchases made the booster handler; it ends with the test.
        if (PlatformLib::PPtr<PlatformLib::Process> handler{cMEKBoosterHandler::GetIfCreated()}; handler && m_Driver) {
            handler->Shutdown();
            for (int i = 0; i < 60 && !handler->IsEnded(); ++i)
                m_Driver->frame();
        }
        // The driver goes before the services are taken away, so no popup is still running without
        // them.
        m_Driver.reset();
        MEKBoosterPopups::SetServices(nullptr);
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
        cQPiOSGetPriceOfSKUProcess::SetOnlineCheck(nullptr);
    }
    // Opens the instance and runs until its popup is fully shown.
    bool Open(cGUIMsgBoxInstance* instance)
    {
        // The reference kept here lets callers pass a bare pointer, and it is what UntilEnded()
        // and IsOpen() look at. Opening another instance replaces it.
        m_Instance = instance;
        cGUIMsgBoxHandler::Get()->OpenMsgBox(instance, 0);
        return zzgui::untilPopupShown(*m_Driver, *m_Layer);
    }
    // Frames until the opened instance has ended.
    bool UntilEnded() { return zzgui::untilBoxEnded(*m_Driver, *m_Instance); }
    // A result of -1 means no answer yet; Collect, for one, sets 0.
    bool IsOpen() const { return m_Instance && m_Instance->m_Open && m_Instance->m_Result == -1; }
    template<class T>
    T* Screen(const char* name) const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        // Gives null both for an unknown screen and for a handler of another type, so tests check
        // the pointer before using it.
        return screen ? dynamic_cast<T*>(screen->GetHandler()) : nullptr;
    }
    // Hands the event straight to the component group, with no pointer input or hit test involved.
    void Press(cPopupScreenBase* screen, int id) { screen->GetComponentGroup()->OnComponentEvent(0, id); }
    void Frames(int count) { m_Driver->frames(count); }

    // Declared before the driver, so the texts exist before it and are destroyed after it.
    zzgui::TestStrings m_Strings{kStrings};
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // Not owned here; use it only while m_Driver lives.
    cGUIPopupScreenLayer* m_Layer = nullptr;
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_Instance;
};

} // namespace mekboostertest
