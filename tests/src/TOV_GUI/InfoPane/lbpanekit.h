#pragma once
// The info-pane tests' kit: panes hosted as screens of a screen layer on
// the program's own pane movies (built from data/gui), with the test
// catalogue, a fresh profile, a small string table and online services
// whose sign-in, restriction and status message a test sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/ucs2.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenservices.h"
#include "support/online/fakeonlineservices.h"

namespace zzpane {

// A UCS-2 copy of an ASCII text (kept until the program ends).
Qv::PureUcs2 U(const char* text);

// The text's units, each as one char.
inline std::string Narrow(const Qv::PureUcs2& text)
{
    std::string out;
    for (int i = 0; i < text.length(); ++i)
        out += char(text.units()[i]);
    return out;
}

// The node's own visibility flag (drawn once its movie is shown).
inline bool Seen(const cGUIQVMovieNodeOwner& owner) { return owner.GetNode() && owner.GetNode()->IsVisible(); }

// The all-time leaderboard the tests give the active table.
inline constexpr int kBoard = 40;

// The fake online services with the answers of the online panes.
class PaneServices : public zztest::FakeOnlineServices {
public:
    static constexpr long long UserID = 4711;

    PaneServices();
    ~PaneServices() override;

    bool IsGameServerSigningIn() const override { return m_SigningIn; }
    bool IsGameServerUserRestricted() const override { return m_Restricted; }
    Qv::PureString GetGameServerStatusMessageKey() const override
    {
        return Qv::PureString(m_StatusKey.c_str(), Qv::s32(m_StatusKey.size()));
    }
    // Signed in with internet, or offline; the online facade hears of it.
    void SetOnline(bool online);

    bool m_SigningIn = false;
    bool m_Restricted = false;
    std::string m_StatusKey;
};

// How many reported calls start with the text.
int CallsStartingWith(const std::string& prefix);

class PaneTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages();

    void SetUp() override;
    void TearDown() override;

    // The named screen becomes the layer's current one (its pane active).
    void Show(const char* name);
    void Frames(int count) { m_Driver->frames(count); }
    GUI::cGUIScreen* Screen(const char* name) const { return m_Layer->GetScreenByName(Qv::PureString(name)); }
    template<class H>
    H* Handler(const char* name) const
    {
        GUI::cGUIScreen* screen = Screen(name);
        return screen ? dynamic_cast<H*>(screen->GetHandler()) : nullptr;
    }
    // The string table's text of the key.
    Qv::PureUcs2 Text(const char* key) const;

    std::unique_ptr<zzgui::TestCatalogue> m_Catalogue;
    std::unique_ptr<zzgui::FreshProfile> m_Profile;
    std::unique_ptr<PaneServices> m_Services;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
};

} // namespace zzpane
