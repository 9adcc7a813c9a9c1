#pragma once
// The tests' own form of the application's host interface: texts come from a
// LogicStringTable, the player settings are plain switches, and every player
// change is counted.
//
// testInterface() installs one instance as the process-wide FRInterface (the
// way the application creates its own at start-up) and returns it; tests
// that change its table or switches put them back when they are done
// (TestInterfaceScope does that).
#include "CFrond/Common/FRInterface.h"
#include "support/logic/logicsupport.h"

namespace zztest {

class TestLogicInterface : public FRInterface {
public:
    FRUcs2 GetString(const Qv::PureString& section, const Qv::PureString& key, bool english) override;
    FRUcs2 GetStringU16(const Qv::PureString& section, const Qv::PureUcs2& key, bool english) override;
    FRUcs2 GetEngString(const Qv::PureString& section, const Qv::PureString& key) override;
    FRUcs2 GetEngStringU16(const Qv::PureString& section, const Qv::PureUcs2& key) override;
    int GetControlMethod() override { return controlMethod; }
    bool IsLocalizationEnabled() override { return strings.localizationEnabled(); }
    bool IsFreeViewEnabled() override { return freeView; }
    void OnPlayerChange(int player) override
    {
        ++playerChanges;
        lastPlayer = player;
    }
    // Records the section and the key (UTF-8) of every text a node hands over.
    void RegisterStringU16(const Qv::PureString& section, const Qv::PureUcs2& key) override;

    // Forgets the separator asked so far (the base keeps it for the run).
    void forgetScoreSeparator() { m_ScoreSeparator = 0; }

    LogicStringTable strings;
    int controlMethod = 2;
    bool freeView = true;
    int playerChanges = 0;
    int lastPlayer = -1;
    std::vector<std::pair<std::string, std::string>> registered; // section, key
};

// The process-wide test interface, created on first use.
TestLogicInterface& testInterface();

// Clears the test interface's texts, switches, separator and clock for a
// scope, and again at its end.
class TestInterfaceScope {
public:
    TestInterfaceScope();
    ~TestInterfaceScope();
    TestInterfaceScope(const TestInterfaceScope&) = delete;
    TestInterfaceScope& operator=(const TestInterfaceScope&) = delete;

    TestLogicInterface& operator*() const { return testInterface(); }
    TestLogicInterface* operator->() const { return &testInterface(); }

private:
    static void clean();
};

} // namespace zztest
