// The start-operator-menu report: the running table's name stored at once
// (cut at a whole UTF-8 character), its name read when asked, and its id
// from the catalogue or else from its own description; without a running
// table an empty name. Listeners read the reflected values by name.
#include <gtest/gtest.h>

#include <string>

#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Events/StartOPMenuEvent.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "tovguitext.h"

namespace {

using tovguitest::text;
using tovguitest::ucs2FromUtf8;

// A running table game that tells its description.
class RunningTable : public cRunningTableGame {
public:
    RunningTable() { Set(this); }
    ~RunningTable() override { Set(nullptr); }
    int GetRunningGameType() const override { return 0; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return true; }
    bool HasTableGuideState() const override { return false; }
    const TableInfo* GetRunningTableInfo() const override { return &info; }

    TableInfo info;
};

class StartOPMenuEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        clearCatalogue();
    }
    void TearDown() override { clearCatalogue(); }
    static void clearCatalogue()
    {
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
    }
    static void addCatalogueEntry(int contextId, int platformId)
    {
        cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(contextId).get();
        table->hasLocalData = true;
        table->local.name = ucs2FromUtf8("Catalogue Name");
        table->local.PITid = platformId;
    }
};

TEST_F(StartOPMenuEventTest, TheIdIsTheCataloguesElseTheTablesOwn)
{
    RunningTable running;
    running.info.name = ucs2FromUtf8("Desert Run");
    running.info.contextId = 5;
    running.info.PITid = 77;
    {
        cZoruzozStartOPMenuEvent event;
        EXPECT_EQ(event.GetTableUID(), 77) << "no catalogue entry has context id 5";
    }
    addCatalogueEntry(6, 906);
    addCatalogueEntry(5, 905);
    cZoruzozStartOPMenuEvent event;
    EXPECT_EQ(event.GetTableUID(), 905);
    EXPECT_EQ(text(event.GetActiveTableNameUTF8()), "Desert Run");
    EXPECT_EQ(event.GetActiveTableName(), ucs2FromUtf8("Desert Run"));
    // The stored name stays; the name asked for follows the running table.
    running.info.name = ucs2FromUtf8("Ice Caves");
    EXPECT_EQ(text(event.GetActiveTableNameUTF8()), "Desert Run");
    EXPECT_EQ(event.GetActiveTableName(), ucs2FromUtf8("Ice Caves"));
}

TEST_F(StartOPMenuEventTest, WithoutARunningTableTheNameIsEmpty)
{
    addCatalogueEntry(5, 905);
    cZoruzozStartOPMenuEvent event;
    EXPECT_EQ(event.GetActiveTableNameUTF8().length(), 0);
    EXPECT_TRUE(event.GetActiveTableName().isEmpty());
    EXPECT_EQ(event.GetTableUID(), -1);
}

TEST_F(StartOPMenuEventTest, ALongNameIsCutAtAWholeCharacter)
{
    const std::string a126(126, 'a');
    const std::string a127(127, 'a');
    const struct {
        std::string name;
        std::string stored;
    } cases[] = {
        {std::string(200, 'x'), std::string(128, 'x')},
        {a126 + "\xC3\xA9", a126 + "\xC3\xA9"},   // ends exactly at 128
        {a127 + "\xC3\xA9", a127},                // the two-byte character would be split
        {a126 + "\xE2\x82\xAC", a126},            // the euro sign would be split
        {"", ""},
    };
    RunningTable running;
    for (const auto& c : cases) {
        running.info.name = ucs2FromUtf8(c.name);
        cZoruzozStartOPMenuEvent event;
        EXPECT_EQ(text(event.GetActiveTableNameUTF8()), c.stored) << c.name.size();
    }
}

// Reads the report's reflected values by name, as the metric listener does.
struct StartOPMenuListener {
    void On(cObjectPtr object)
    {
        heard = object.m_Class;
        auto* utf8 = dynamic_cast<tRTIPropertyBase<Qv::PureString>*>(object.m_Class->GetProperty("ActiveTableNameUTF8"));
        auto* name = dynamic_cast<tRTIPropertyBase<Qv::Ucs2>*>(object.m_Class->GetProperty("ActiveTableName"));
        if (utf8) {
            stored = text(utf8->GetProperty(object));
        }
        if (name) {
            asked = name->GetProperty(object);
        }
    }
    cClassRTIBase* heard = nullptr;
    std::string stored;
    Qv::Ucs2 asked;
};

TEST_F(StartOPMenuEventTest, ListenersHearTheEventAndReadItsNamesByReflection)
{
    RunningTable running;
    running.info.name = ucs2FromUtf8("Desert Run");
    StartOPMenuListener listener;
    auto& event = cZoruzozStartOPMenuEvent::s_ClassRTI.GetEvent();
    event.RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&StartOPMenuListener::On>(&listener));
    cZoruzozStartOPMenuEvent report;
    report.Trigger();
    event.UnregisterEventHandler(&listener);
    EXPECT_EQ(listener.heard, &cZoruzozStartOPMenuEvent::s_ClassRTI);
    EXPECT_EQ(listener.stored, "Desert Run");
    EXPECT_EQ(listener.asked, ucs2FromUtf8("Desert Run"));
    EXPECT_EQ(cClassRTIRegistry::GetInstance()->GetClass("cZoruzozStartOPMenuEvent"),
              &cZoruzozStartOPMenuEvent::s_ClassRTI);
}

} // namespace
