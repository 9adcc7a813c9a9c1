// The notification manager on a fake clock over the fake message-box layer:
// when it downloads, when it shows a queued notification and how it drops
// one, the link of a link notification, the picture popups, the carried,
// cached and downloaded data with their checks, and the local rotation
// notification.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Process/PlatformLib/ProcessManager.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Process/QP/PushNotif/UpdatePushNotifDataProcess.h"
#include "GUI/GUIQVTexture.h"
#include "Game/TOVGame.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "TOV_GUI/Screens/ZIR2/OfferMsgBoxInstances.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "_linux/datafolder.h"
#include "app_delegate.h"
#include "app_events.h"
#include "applet.h"
#include "base/simplememoryfilesystem.h"
#include "platform_glue.h"
#include "qvpackwriter.h"
#include "render/texture.h"
#include "shell_log.h"
#include "string_table.h"
#include "support/logcapture.h"
#include "support/msgbox/msgboxfake.h"
#include "support/testsupport.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "src/TOV_GUI/tovguipackage.h"

namespace {

using tovguitest::Members;
using tovguitest::package;

// A plane texture file of w x h RGBA8 pixels of one colour.
std::string shadedPicture(int w, int h, unsigned char shade)
{
    // A header of six 32-bit words, 24 bytes, then four bytes for each pixel: 4 x 2 gives 24 + 32
    // = 56 bytes.
    std::string bytes;
    auto u32 = [&](Qv::u32 v) {
        for (int i = 0; i < 4; ++i)
            bytes += char((v >> (8 * i)) & 0xFF);
    };
    u32(0xCD1A5651u);
    u32(16);
    u32(22);
    u32(Qv::u32(w));
    u32(Qv::u32(h));
    u32(1);
    bytes.append(size_t(w * h * 4), char(shade));
    return bytes;
}

// Fixes DialogType 1 and both picture names, so lookups by another type find none of these
// records. The extra text goes inside the braces.
std::string record(const std::string& id, const std::string& extra)
{
    return "{ ID = " + id + " DialogType = 1 BackgroundTexture = back.qvt TrailerTexture = trailer.qvt " + extra + " }";
}

// A package of that version with the records' text, and both pictures.
Members dataPackage(int version, const std::string& records)
{
    // Tests change and erase members by index, so this order is relied on: 0 the version, 1 the
    // configuration, 2 the background, 3 the trailer picture.
    return {{"version.txt", std::to_string(version) + "\n"},
            {"Config.cfg", "PushNotifData = {\n  Data = [\n" + records + "\n  ]\n}\n"},
            {"back.qvt", shadedPicture(4, 2, 0x40)},
            {"trailer.qvt", shadedPicture(2, 2, 0x80)}};
}

// Five records, each for its own path: Offer and Multi name a table, Link a web address, BadLink a
// file address, and News a text and nothing more.
Members standardPackage(int version)
{
    return dataPackage(version, record("Offer", "TableID = 2") + "\n" +
                                    record("Link", "URL = https://example.invalid/page") + "\n" +
                                    record("BadLink", "URL = file:///etc/passwd") + "\n" +
                                    record("News", "TextKey = NEWS_TEXT") + "\n" +
                                    record("Multi", "TableID = 3"));
}

// The link opener is a plain function without an object, so what it records has to live in a
// static. SetUp empties it for each test.
std::vector<std::string>& openedLinks()
{
    static std::vector<std::string> links;
    return links;
}

void recordLink(const Qv::PureString& address)
{
    openedLinks().emplace_back(address.chars(), size_t(address.length()));
}

// Counts the class's events and keeps the last one.
struct ReceivedListener {
    // Registers itself by address, so the listener must be unregistered before it goes; its
    // destructor does that when the test's scope ends.
    ReceivedListener()
    {
        cPushNotificationReceivedEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<ReceivedListener, &ReceivedListener::Heard>(this));
    }
    ~ReceivedListener() { cPushNotificationReceivedEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    // The event is copied, so its values can be checked after the call that delivered it has
    // returned.
    void Heard(cObjectPtr object) { last = *static_cast<cPushNotificationReceivedEvent*>(object.m_Object), ++count; }
    int count = 0;
    cPushNotificationReceivedEvent last;
};

class PushNotifManager : public MsgBoxFixture {
protected:
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        // The product's configuration answers the manager.
        cKOROnlineConfig::Get();
        Qv::setDataFolder(Qv::PureString(m_Folder.path().c_str()));
        // With no address set a download fails at once, so the manager passes through its download
        // state within a few frames and without a network.
        SetPushNotifDataAddress(Qv::PureString());
        gApplet.SetMainMenuReached(false);
        gApplet.SetLimitedDevice(false);
        m_SavedTable = StringTable::sInstance;
        // The texts the boxes must show: a notification with the key NEWS shows "News". The bytes
        // are a member, so they outlive the local file system that is given a pointer to them.
        m_List = "<UTF-8>\n[NEWS] {News}\n[EMPTY] {}\n[CONTINUE] {Continue}\n[HEAD] {Header}\n[NEWS_TEXT] {Text}\n";
        Qv::SimpleMemoryFileSystem files;
        files.setNMaxOpenedFiles(2);
        files.addEntry(Qv::PureString("push_eng.lst"), m_List.data(), Qv::s32(m_List.size()));
        m_Table.addFile(files, Qv::PureString("push"), true, false);
        StringTable::sInstance = &m_Table;
        openedLinks().clear();
        cQPPushNotificationManager::SetLinkOpener(&recordLink);
        // The catalogue is global, so it is emptied first. Table numbers other than 1, 2 and 3 are
        // then unknown to it.
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        addTable(1, 6); // startable
        addTable(2, 3); // in the store
        addTable(3, 2); // coming soon
        cTOVGame::Create()->Init();
        m_Manager = cQPPushNotificationManager::Get();
    }
    void TearDown() override
    {
        // The recorder goes first. The manager is then cancelled and stepped until it is gone,
        // while the test's strings are still in place; the globals are restored after that, so the
        // next test gets a manager of its own.
        cQPPushNotificationManager::SetLinkOpener(nullptr);
        if (m_Manager) {
            m_Manager->Cancel();
            for (int i = 0; i < 20 && cQPPushNotificationManager::GetIfCreated(); ++i)
                Frame();
        }
        EXPECT_EQ(cQPPushNotificationManager::GetIfCreated(), nullptr);
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        StringTable::sInstance = m_SavedTable;
        gApplet.SetMainMenuReached(false);
        MsgBoxFixture::TearDown();
        Qv::setDataFolder(Qv::PureString());
    }
    static void addTable(int contextId, int state)
    {
        cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(contextId).get();
        table->state = state;
    }
    // Loads the package from memory, as the manager would from a file, and returns its verdict.
    // m_Bytes is a member because the file system is given a pointer to the bytes.
    bool load(const Members& members, bool onlyIfNewer = false)
    {
        m_Bytes = package(members);
        Qv::SimpleMemoryFileSystem memory;
        memory.setNMaxOpenedFiles(8);
        memory.addEntry(Qv::PureString("PushNotifData.qvp"), m_Bytes.data(), Qv::s32(m_Bytes.size()));
        const bool loaded = m_Manager->CreateFromFS(memory, Qv::PureString("PushNotifData.qvp|"), onlyIfNewer);
        memory.destroy();
        return loaded;
    }
    // The folder of the cached downloads.
    std::string remoteData() const
    {
        const Qv::String path = getRemoteDataPath();
        return std::string(path.chars(), size_t(path.length()));
    }
    // Puts a package where TryLoadCached looks for it. The folder is created first, as no download
    // has run that could have made it.
    void writeCached(const Members& members)
    {
        std::filesystem::create_directories(remoteData());
        ASSERT_TRUE(QvpTool::writeWholeFile(remoteData() + "/PushNotifData.qvp", package(members)));
    }
    // The download's check of the package's bytes.
    static bool passesCheck(const Members& members, Qv::String& reason)
    {
        const std::vector<Qv::u8> bytes = package(members);
        return cQPPushNotificationManager::CheckPackageBytes(bytes.data(), int(bytes.size()), reason);
    }
    // Popups on, the manager started and through its first download (none
    // set: it fails at once) to the ready state.
    void ReachReady()
    {
        // This event enables the popups; the main menu flag set after it lets the manager go on
        // from its waiting state to the ready one.
        cTOVMainMenuRootScreenOpened(0).Trigger();
        ASSERT_TRUE(m_Manager->IsPopupsEnabled());
        gApplet.SetMainMenuReached(true);
        for (int i = 0; i < 20 && m_Manager->GetState() != cQPPushNotificationManager::StateReady; ++i)
            Frame();
        ASSERT_EQ(m_Manager->GetState(), cQPPushNotificationManager::StateReady);
    }
    // Frames of dt until the state is reached (or the count runs out).
    bool RunUntilState(int state, int frames = 400, double dt = 0.1)
    {
        for (int i = 0; i < frames; ++i) {
            if (m_Manager->GetState() == state)
                return true;
            Frame(dt);
        }
        return m_Manager->GetState() == state;
    }
    // Frames until the fake layer shows a box; the seconds that took.
    double SecondsUntilBox(double limit = 10.0, double dt = 0.1)
    {
        double waited = 0.0;
        while (!m_Layer->m_Active && waited < limit) {
            Frame(dt);
            waited += dt;
        }
        return waited;
    }

    zztest::TempDir m_Folder;
    cQPPushNotificationManager* m_Manager = nullptr;
    StringTable m_Table;
    StringTable* m_SavedTable = nullptr;
    std::string m_List;
    std::vector<Qv::u8> m_Bytes;
};

TEST_F(PushNotifManager, DownloadsAtStartAtTheFirstReadyStateAndHourlyWhileIdle)
{
    std::vector<const void*> downloads;
    // Counts downloads by the address of their process. One that lives for several frames is added
    // once, because an address equal to the last one is skipped.
    auto track = [&]() {
        const void* now = m_Manager->GetUpdateProcess();
        if (now && (downloads.empty() || downloads.back() != now))
            downloads.push_back(now);
    };
    Frames(5);
    track();
    EXPECT_TRUE(downloads.empty()) << "nothing before the root screen opened once";
    EXPECT_EQ(m_Manager->GetState(), cQPPushNotificationManager::StateDownload);

    // Opening the root screen starts the first download. Without an address it fails, yet the
    // manager drops the error and moves on to wait for the main menu.
    cTOVMainMenuRootScreenOpened(0).Trigger();
    for (int i = 0; i < 10; ++i) {
        Frame();
        track();
    }
    EXPECT_EQ(downloads.size(), 1u);
    EXPECT_EQ(m_Manager->GetState(), cQPPushNotificationManager::StateWaitMainMenu) << "a failed download is cleared";
    EXPECT_FALSE(m_Manager->HasError());

    gApplet.SetMainMenuReached(true);
    for (int i = 0; i < 10; ++i) {
        Frame();
        track();
    }
    EXPECT_EQ(downloads.size(), 2u) << "the first ready state finds the refresh due";
    EXPECT_EQ(m_Manager->GetState(), cQPPushNotificationManager::StateReady);

    // 35 frames of 100 s make 3500 s, just short of the hour. The three frames after them bring it
    // to 3800 s, so the refresh falls due in between.
    for (int i = 0; i < 35; ++i) { // 3500 s
        Frame(100.0);
        track();
    }
    EXPECT_EQ(downloads.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        Frame(100.0);
        track();
    }
    EXPECT_EQ(downloads.size(), 3u) << "an hour later";
    EXPECT_TRUE(RunUntilState(cQPPushNotificationManager::StateReady));
}

TEST_F(PushNotifManager, AnInjectedAnnouncementShowsContinueTwoSecondsAfterPopupsAreEnabled)
{
    gApplet.SetMainMenuReached(true);
    AppDictionary aps;
    // The part of "p" after the semicolon is the text key the box will use, and "i" comes back as
    // the event's m_ID.
    aps.set("p", "InformCommand;NEWS").set("i", "9");
    AppDictionary info;
    info.set("aps", aps);
    tovAppDelegate::Get().ProcessPushNotification(&info, true);
    EXPECT_TRUE(m_Manager->IsPending());
    // 30 seconds of fake time, far longer than the two seconds' delay, so the box is held back by
    // the popups being off and not by the wait.
    Frames(300, 0.1);
    EXPECT_FALSE(m_Layer->m_Active) << "popups are not enabled yet";

    // Registered after the notification has come in. The count of 1 below therefore shows that the
    // event fires when the notification is taken up, not when it arrives.
    ReceivedListener received;
    cTOVMainMenuRootScreenOpened(0).Trigger();
    // The data are refreshed first (a download that fails at once without
    // an address: a few frames), then the two seconds' delay.
    const double waited = SecondsUntilBox();
    EXPECT_GE(waited, 2.0);
    EXPECT_LE(waited, 3.0);
    ASSERT_TRUE(m_Layer->m_Active);
    EXPECT_EQ(m_Layer->m_Text, "News");
    EXPECT_EQ(m_Layer->m_Buttons, std::vector<std::string>{"CONTINUE:0"});
    EXPECT_EQ(received.count, 1);
    EXPECT_EQ(received.last.m_ID, Qv::PureString("9"));
    EXPECT_TRUE(received.last.m_StartedFromNotification);
    EXPECT_EQ(m_Manager->GetState(), cQPPushNotificationManager::StateShowing);
    EXPECT_TRUE(m_Manager->IsPending());

    m_Layer->Answer(0);
    // 20 frames of 1/60 s are a third of a second: after the answer the manager must be ready
    // again without another two seconds' wait.
    EXPECT_TRUE(RunUntilState(cQPPushNotificationManager::StateReady, 20, 1.0 / 60.0));
    EXPECT_EQ(m_Manager->GetLastMessageKey(), Qv::PureString("NEWS"));
    EXPECT_TRUE(m_Manager->GetQueue().isEmpty());
}

TEST_F(PushNotifManager, TwoInAFrameShowOneAfterTheOtherAndANewOneRefreshesTheData)
{
    ReachReady();
    m_Manager->Inform(Qv::String("1"), Qv::String("NEWS"));
    m_Manager->Inform(Qv::String("2"), Qv::String("HEAD"));
    // A new notification sends a ready manager back to its download state, so the data are
    // refreshed before it is shown.
    EXPECT_EQ(m_Manager->GetState(), cQPPushNotificationManager::StateDownload);
    SecondsUntilBox();
    ASSERT_TRUE(m_Layer->m_Active);
    EXPECT_EQ(m_Layer->m_Text, "News");
    // The shown one has left the queue, and the second is waiting. A link notification behaves
    // differently and stays queued until it is answered.
    EXPECT_EQ(m_Manager->GetQueue().getCount(), 1);

    // One arriving while a box is up: back to the download first.
    m_Manager->Inform(Qv::String("3"), Qv::String("NEWS_TEXT"));
    EXPECT_EQ(m_Manager->GetState(), cQPPushNotificationManager::StateDownload);
    Frames(5);
    EXPECT_EQ(m_Layer->m_Text, "News") << "the shown box stays";

    m_Layer->Answer(0);
    Frames(4);
    EXPECT_FALSE(m_Layer->m_Active);
    const double waited = SecondsUntilBox();
    // The delay holds between two boxes as well. The bound is 1.9 and not 2.0 because the four
    // frames above have already used up a little of it.
    EXPECT_GE(waited, 1.9);
    EXPECT_EQ(m_Layer->m_Text, "Header");
    m_Layer->Answer(0);
    Frames(4);
    SecondsUntilBox();
    // The third comes last although it sent the manager back to the download: the queue keeps the
    // order of arrival.
    EXPECT_EQ(m_Layer->m_Text, "Text");
    m_Layer->Answer(0);
    EXPECT_TRUE(RunUntilState(cQPPushNotificationManager::StateReady));
    EXPECT_TRUE(m_Manager->GetQueue().isEmpty());
}

TEST_F(PushNotifManager, ALinkOpensOnContinueAndOnlyWebLinksAreOpened)
{
    ASSERT_TRUE(load(standardPackage(3)));
    ReachReady();
    // The text key gives the box its text, while the record named last supplies the link.
    m_Manager->OpenURL(Qv::String("1"), Qv::String("HEAD"), Qv::String("Link"));
    SecondsUntilBox();
    ASSERT_TRUE(m_Layer->m_Active);
    EXPECT_EQ(m_Layer->m_Text, "Header");
    EXPECT_EQ(m_Manager->GetQueue().getCount(), 1) << "the item waits for the player's answer";
    EXPECT_TRUE(openedLinks().empty());
    m_Layer->Answer(0);
    Frames(3);
    EXPECT_EQ(openedLinks(), std::vector<std::string>{"https://example.invalid/page"});
    EXPECT_TRUE(m_Manager->GetQueue().isEmpty());
    EXPECT_TRUE(RunUntilState(cQPPushNotificationManager::StateReady));

    // Closed without "CONTINUE": no link, and the box does not come back.
    Frames(4);
    // The same notification again, this time closed without CONTINUE. It must leave the queue all
    // the same, or the box would come up again.
    m_Manager->OpenURL(Qv::String("1"), Qv::String("HEAD"), Qv::String("Link"));
    SecondsUntilBox();
    ASSERT_TRUE(m_Layer->m_Active);
    m_Layer->Answer(cGUIMsgBoxInstance::ResultClosed);
    EXPECT_TRUE(RunUntilState(cQPPushNotificationManager::StateReady));
    // Six seconds, well past the two-second delay, so a box that was going to return would have
    // done so by now.
    Frames(60, 0.1);
    EXPECT_FALSE(m_Layer->m_Active);
    EXPECT_TRUE(m_Manager->GetQueue().isEmpty());
    EXPECT_EQ(openedLinks().size(), 1u);

    // A file link, a record without a link and an unknown record are dropped.
    for (const char* upsell : {"BadLink", "News", "Nothing"}) {
        SCOPED_TRACE(upsell);
        Frames(4);
        zztest::LogCapture log(log_shell);
        // The three names fail for different reasons: BadLink has a file: address, News has no
        // URL, and no record is called Nothing. Each is dropped before a box is shown.
        m_Manager->OpenURL(Qv::String("2"), Qv::String("HEAD"), Qv::String(upsell));
        Frames(60, 0.1);
        EXPECT_FALSE(m_Layer->m_Active);
        EXPECT_TRUE(m_Manager->GetQueue().isEmpty());
        EXPECT_EQ(m_Manager->GetState(), cQPPushNotificationManager::StateReady);
        EXPECT_TRUE(m_Manager->IsPending()) << "a dropped notification leaves pending set";
    }
    EXPECT_EQ(openedLinks().size(), 1u);
}

TEST_F(PushNotifManager, TableNotificationsChooseBetweenPopupPlainBoxAndNothing)
{
    ASSERT_TRUE(load(standardPackage(3)));
    ReachReady();
    ReceivedListener received;
    struct Case {
        const char* what;
        int table;
        const char* upsell;
        const char* key;
        bool popup;
        const char* box; // the plain box's text, or null
    };
    // Table 1 has the state of a startable table, 2 is in the store, and 9 was never added by
    // SetUp. The record "Offer" decides between the picture popup and the plain box.
    const Case cases[] = {
        {"a startable table is dropped", 1, "Offer", "NEWS", false, nullptr},
        {"a table not in the catalogue", 9, "Offer", "NEWS", false, nullptr},
        {"a store table with a picture", 2, "Offer", "NEWS", true, nullptr},
        {"a store table without a picture", 2, "Nothing", "NEWS", false, "News"},
        {"the start tip just shown", 2, "Nothing", "TIP", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in each case, though it affects the last one alone, whose key equals it. The 4
        // seconds run below stay well within the twenty for which the tip is remembered.
        m_Manager->SetLastStartTipInfo(Qv::String("TIP"));
        // The listener counts across all cases, so each compares with its own starting value.
        const int before = received.count;
        m_Manager->TableReleased(Qv::String("7"), c.table, 1, Qv::String(c.key), Qv::String(c.upsell));
        Frames(40, 0.1);
        EXPECT_EQ(received.count, before + 1) << "the event fires whatever is shown";
        EXPECT_TRUE(m_Manager->GetQueue().isEmpty());
        EXPECT_EQ(m_Manager->GetUpsellPopup() != nullptr, c.popup);
        if (c.popup) {
            EXPECT_EQ(m_Manager->GetUpsellPopup()->m_TableContextID, 2);
            EXPECT_EQ(m_Manager->GetUpsellPopup()->m_NotificationID, Qv::PureString("Offer"));
            EXPECT_EQ(m_Manager->GetUpsellPopup()->m_ScreenName, Qv::PureString("PushNotifUpsellScreen"));
            EXPECT_EQ(m_Manager->GetUpsellPopup()->m_Channel, 0);
        }
        EXPECT_EQ(m_Layer->m_Active, c.box != nullptr);
        if (c.box) {
            EXPECT_EQ(m_Layer->m_Text, c.box);
            m_Layer->Answer(0);
        }
        EXPECT_TRUE(RunUntilState(cQPPushNotificationManager::StateReady));
    }
}

TEST_F(PushNotifManager, PictureAnnouncementsAndSeveralTables)
{
    ASSERT_TRUE(load(standardPackage(3)));
    ReachReady();
    // The last argument is the dialog type. The package's records all have type 1, which is why
    // the same record with type 2 below finds nothing.
    m_Manager->TexturedInform(Qv::String("1"), Qv::String("News"), 1);
    Frames(40, 0.1);
    ASSERT_NE(m_Manager->GetTexturedPopup(), nullptr);
    EXPECT_EQ(m_Manager->GetTexturedPopup()->m_TextKey, Qv::PureString("NEWS_TEXT"));
    EXPECT_TRUE(RunUntilState(cQPPushNotificationManager::StateReady));

    // The wrong dialog type finds no record: nothing to show.
    m_Manager->TexturedInform(Qv::String("2"), Qv::String("News"), 2);
    Frames(40, 0.1);
    EXPECT_EQ(m_Manager->GetTexturedPopup(), nullptr);
    EXPECT_FALSE(m_Layer->m_Active);

    Qv::EmbeddedArray<Qv::String, 4> tables;
    // One usable table is enough: "Nothing" matches no record, but "Multi" has a table. The popup
    // keeps the names in their slots, so "Multi" is still at index 1.
    tables[0] = Qv::String("Nothing");
    tables[1] = Qv::String("Multi");
    m_Manager->MultiTableReleased(Qv::String("3"), Qv::String("HEAD"), tables);
    Frames(40, 0.1);
    ASSERT_NE(m_Manager->GetMultiTablePopup(), nullptr);
    EXPECT_EQ(m_Manager->GetMultiTablePopup()->m_NotificationIDs[1], Qv::PureString("Multi"));
    EXPECT_TRUE(RunUntilState(cQPPushNotificationManager::StateReady));

    tables[1] = Qv::String("Link"); // no table behind it
    m_Manager->MultiTableReleased(Qv::String("4"), Qv::String("HEAD"), tables);
    Frames(40, 0.1);
    EXPECT_EQ(m_Manager->GetMultiTablePopup(), nullptr);
    EXPECT_TRUE(m_Manager->GetQueue().isEmpty());
}

TEST_F(PushNotifManager, CarriedCachedAndReloadedDataSharePictures)
{
    ASSERT_TRUE(load(standardPackage(3)));
    EXPECT_EQ(m_Manager->GetDataVersion(), 3);
    ASSERT_NE(m_Manager->GetTextureForNotification(Qv::String("Offer"), 1), nullptr);
    // Kept to compare addresses later: the same address means the picture was taken over, another
    // one that it was loaded anew.
    Qv::PlaneTexture* shared = m_Manager->GetTextureForNotification(Qv::String("Offer"), 1)->GetTexture();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->m_width, 4);
    EXPECT_EQ(m_Manager->GetTrailerTextureForNotification(Qv::String("Offer"), 1)->GetTexture()->m_width, 2);
    EXPECT_EQ(m_Manager->GetTextureForNotification(Qv::String("Offer"), 2), nullptr);
    EXPECT_EQ(m_Manager->GetUpsellDataByUniqueID(Qv::String("Offer"))->TableID, 2);
    // A record that names no table has the number -1.
    EXPECT_EQ(m_Manager->GetUpsellDataByUniqueID(Qv::String("Link"))->TableID, -1);

    // A lower cached version is ignored and kept; the same version loads
    // again and takes the pictures already loaded.
    writeCached(standardPackage(2));
    // An older copy counts as not loaded but stays on disk, unlike a copy that fails its checks,
    // which is deleted.
    EXPECT_FALSE(m_Manager->TryLoadCached());
    EXPECT_EQ(m_Manager->GetDataVersion(), 3);
    EXPECT_TRUE(std::filesystem::exists(remoteData() + "/PushNotifData.qvp"));
    // Same version, but one record instead of five and another table, so the checks below can tell
    // that the data were replaced while the picture was reused.
    writeCached(dataPackage(3, record("Offer", "TableID = 1")));
    EXPECT_TRUE(m_Manager->TryLoadCached());
    EXPECT_EQ(m_Manager->GetUpsellDataByUniqueID(Qv::String("Offer"))->TableID, 1);
    EXPECT_EQ(m_Manager->GetUpsellData().getCount(), 1);
    EXPECT_EQ(m_Manager->GetTextureForNotification(Qv::String("Offer"), 1)->GetTexture(), shared);

    // A newer package never shows the old picture.
    Members newer = standardPackage(4);
    // Index 2 is the background picture. It keeps its file name but is now 8 x 8 instead of 4 x 2,
    // so a reuse by name alone would show up as a width of 4.
    newer[2].second = shadedPicture(8, 8, 0x10);
    ASSERT_TRUE(load(newer, true));
    EXPECT_NE(m_Manager->GetTextureForNotification(Qv::String("Offer"), 1)->GetTexture(), shared);
    EXPECT_EQ(m_Manager->GetTextureForNotification(Qv::String("Offer"), 1)->GetTexture()->m_width, 8);
}

TEST_F(PushNotifManager, PackagesThatFailTheirChecksAreRefusedAndTheDataStay)
{
    ASSERT_TRUE(load(standardPackage(3)));
    struct Case {
        const char* what;
        Members members;
    };
    // Each bad package starts from a good one of version 5 and has a defect put in. As 5 is newer
    // than the loaded 3, the version can't be why it is refused.
    Members noVersion = standardPackage(5);
    noVersion.erase(noVersion.begin());
    Members noConfig = standardPackage(5);
    noConfig.erase(noConfig.begin() + 1);
    Members missingPicture = standardPackage(5);
    missingPicture.erase(missingPicture.begin() + 3);
    Members notAPicture = standardPackage(5);
    notAPicture[2].second = "not a picture";
    Members cutPicture = standardPackage(5);
    // 34 bytes hold the 24-byte header and 10 bytes of pixels, where 64 x 64 pixels need 16384.
    // The header is whole, so the length has to be checked against it.
    cutPicture[2].second = shadedPicture(64, 64, 0x40).substr(0, 34);
    const Case cases[] = {
        {"no TrailerTexture",
         dataPackage(5, "{ ID = A DialogType = 1 BackgroundTexture = back.qvt }")},
        {"no ID", dataPackage(5, "{ DialogType = 1 BackgroundTexture = back.qvt TrailerTexture = trailer.qvt }")},
        {"a DialogType that is no number", dataPackage(5, "{ ID = A DialogType = x BackgroundTexture = back.qvt "
                                                          "TrailerTexture = trailer.qvt }")},
        {"a picture outside the package",
         dataPackage(5, "{ ID = A DialogType = 1 BackgroundTexture = ../x.qvt TrailerTexture = trailer.qvt }")},
        {"a missing picture", missingPicture},
        {"a picture that is no texture", notAPicture},
        {"a cut picture", cutPicture},
        {"no version.txt", noVersion},
        {"no Config.cfg", noConfig},
        {"a Config.cfg that does not parse", dataPackage(5, "{ ID = A ")},
        {"Data that is no list", {{"version.txt", "5\n"}, {"Config.cfg", "PushNotifData = { Data = 1 }\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zztest::LogCapture log(log_shell);
        EXPECT_FALSE(load(c.members));
        EXPECT_EQ(m_Manager->GetDataVersion(), 3);
        // All five records and their pictures must still be there: a refused load leaves no
        // half-replaced data behind.
        EXPECT_EQ(m_Manager->GetUpsellData().getCount(), 5);
        EXPECT_NE(m_Manager->GetTextureForNotification(Qv::String("Offer"), 1), nullptr);
        EXPECT_FALSE(log.lines.empty());
        // The download's check refuses what the load refuses, before the
        // package replaces the cached one.
        Qv::String reason;
        EXPECT_FALSE(passesCheck(c.members, reason));
        EXPECT_FALSE(reason.isEmpty());
    }
    Qv::String reason;
    EXPECT_TRUE(passesCheck(standardPackage(5), reason)) << reason.chars();
    EXPECT_EQ(m_Manager->GetDataVersion(), 3) << "the check builds and binds nothing";

    // A refused cached copy is deleted; the program runs on with its data.
    writeCached(dataPackage(6, "{ ID = A DialogType = 1 BackgroundTexture = ../x.qvt TrailerTexture = t.qvt }"));
    EXPECT_FALSE(m_Manager->TryLoadCached());
    EXPECT_FALSE(std::filesystem::exists(remoteData() + "/PushNotifData.qvp"));
    EXPECT_EQ(m_Manager->GetDataVersion(), 3);
}

TEST_F(PushNotifManager, ALimitedDeviceKeepsRecordsThatNoLookupFinds)
{
    gApplet.SetLimitedDevice(true);
    ASSERT_TRUE(load(standardPackage(3)));
    // Switched off before the lookups, so they fail because of how the records were loaded, not
    // because of the flag at the time of asking.
    gApplet.SetLimitedDevice(false);
    EXPECT_EQ(m_Manager->GetUpsellData().getCount(), 5);
    EXPECT_EQ(m_Manager->GetUpsellDataByUniqueID(Qv::String("Link")), nullptr);
    EXPECT_EQ(m_Manager->GetTextureForNotification(Qv::String("Offer"), 1), nullptr);
}

TEST_F(PushNotifManager, TheStartTipKeyIsForgottenAfterTwentySeconds)
{
    ReachReady();
    m_Manager->SetLastStartTipInfo(Qv::String("TIP"));
    // 190 frames of 0.1 s are 19 s, when the key must still be there. The 15 frames after them
    // make 20.5 s, just past the limit.
    Frames(190, 0.1);
    EXPECT_EQ(m_Manager->GetRecentStartTipKey(), Qv::PureString("TIP"));
    Frames(15, 0.1);
    EXPECT_TRUE(m_Manager->GetRecentStartTipKey().isEmpty());
}

// The desktop's scheduler is replaced by one that records.
class RecordingScheduler : public cQPLocalPushNotificationManager::cScheduler {
public:
    void SetIconBadgeNumber(int number) override { badges.push_back(number); }
    // Keeps copies, so the notifications can be checked after the call that made them.
    void Schedule(const cQPLocalPushNotificationManager::sLocalNotification& n) override { scheduled.push_back(n); }
    std::vector<int> badges;
    std::vector<cQPLocalPushNotificationManager::sLocalNotification> scheduled;
};

TEST_F(PushNotifManager, ARotationNotificationIsScheduledOncePerTableInARow)
{
    RecordingScheduler scheduler;
    cQPLocalPushNotificationManager::SetScheduler(&scheduler);
    // The last table is kept in the global profile, so it is reset: a 1 left over from before
    // would suppress the first notification below.
    userProfile.m_VIP.SetLastPushNotifTable(0);
    const std::string list = "<UTF-8>\n[PUSH_NOTIFICATION_ROTATION_1] {Table one \xC3\xA9}\n"
                             "[PUSH_NOTIFICATION_ROTATION_2] {Table two}\n";
    Qv::SimpleMemoryFileSystem files;
    files.setNMaxOpenedFiles(2);
    files.addEntry(Qv::PureString("rot_eng.lst"), list.data(), Qv::s32(list.size()));
    StringTable strings;
    strings.addFile(files, Qv::PureString("rot"), true, false);
    StringTable::sInstance = &strings;
    cQPLocalPushNotificationManager& local = *cQPLocalPushNotificationManager::Get();
    // Of 1, 1, 2, 2, 1, 9, 4 the repeated 1 and 2 are skipped, while the later 1 counts again
    // because 2 came between. 9 and 4 have no text in the string table. That leaves three: 1, 2,
    // 1.
    for (int table : {1, 1, 2, 2, 1, 9, 4})
        local.CreateLocalPushNotification(table, 0, 0, 0, 0, 0);
    ASSERT_EQ(scheduler.scheduled.size(), 3u);
    EXPECT_EQ(scheduler.scheduled[0].body, Qv::PureString("Table one \xC3\xA9"));
    EXPECT_EQ(scheduler.scheduled[1].body, Qv::PureString("Table two"));
    // 168 hours are seven days, or 604800 seconds.
    EXPECT_EQ(scheduler.scheduled[0].fireInSeconds, 168.0 * 3600.0);
    EXPECT_EQ(scheduler.badges, std::vector<int>({0, 0, 0}));
    // Still 1: tables 9 and 4, which were not scheduled, must not be remembered as the last one.
    EXPECT_EQ(userProfile.m_VIP.GetLastPushNotifTable(), 1);

    // Switched off by either server setting.
    auto& disabled = PlatformLib::GameServerTelemetryParameters::ParameterDisableFreeTableRotation();
    disabled.SetLocalValue(true);
    local.CreateLocalPushNotification(2, 0, 0, 0, 0, 0);
    disabled.SetLocalValue(false);
    auto& enabled = PlatformLib::GameServerTelemetryParameters::ParameterLocalPushEnabled();
    enabled.SetLocalValue(false);
    local.CreateLocalPushNotification(2, 0, 0, 0, 0, 0);
    enabled.SetLocalValue(true);
    EXPECT_EQ(scheduler.scheduled.size(), 3u);
    // `strings` is local to this test, so the global pointer must leave it before it goes out of
    // scope.
    StringTable::sInstance = &m_Table;
    cQPLocalPushNotificationManager::SetScheduler(nullptr);
}

} // namespace

namespace {

// The package the program carries passes the checks the manager makes.
TEST_F(PushNotifManager, TheCarriedPackageLoads)
{
    // The folder and the file name are joined without a separator, so ZZ_PROGRAM_DATA_DIR has to
    // end in one.
    const std::string path = std::string(ZZ_PROGRAM_DATA_DIR) + "PushNotifData.qvp";
    ASSERT_TRUE(m_Manager->LoadFromFile(Qv::PureString(path.c_str()), false));
    EXPECT_EQ(m_Manager->GetDataVersion(), 1);
    EXPECT_EQ(m_Manager->GetUpsellData().getCount(), 3);
    EXPECT_NE(m_Manager->GetTextureForNotification(Qv::String("SampleTable"), 1), nullptr);
    EXPECT_NE(m_Manager->GetTrailerTextureForNotification(Qv::String("SampleTable"), 1), nullptr);
    EXPECT_EQ(m_Manager->GetTextKeyForNotification(Qv::String("SampleNews"), 1), Qv::PureString("PUSH_NOTIFICATION_NEWS"));
    // The same file also goes through the check made on downloads, so both ways of examining a
    // package must accept it.
    const std::string bytes = zztest::readFile(path);
    Qv::String reason;
    EXPECT_TRUE(cQPPushNotificationManager::CheckPackageBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                              int(bytes.size()), reason))
        << reason.chars();
    // Asserted before the pointer is used in the next check, since a lookup that finds no record
    // gives null.
    ASSERT_NE(m_Manager->GetUpsellDataByUniqueID(Qv::String("SampleLink")), nullptr);
    EXPECT_EQ(m_Manager->GetUpsellDataByUniqueID(Qv::String("SampleLink"))->URL,
              Qv::PureString("https://example.invalid/zoruzoz"));
}

} // namespace
