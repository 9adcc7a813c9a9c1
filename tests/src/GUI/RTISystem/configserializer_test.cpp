// The configuration serializer and the GUI configuration loaders: objects of
// reflected classes built from configuration files in a package, with
// constants, templates, includes and references.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/filesystem.h"
#include "base/log.h"
#include "base/qvp.h"
#include "base/simplememoryfilesystem.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/TOVGUIConfigLoader.h"
#include "qvpackwriter.h"
#include "rti_test_classes.h"
#include "support/testsupport.h"

namespace {

// The name is relative to the rti folder of the test data, so "main.cfg" reads
// ZZ_TEST_DATA_DIR/rti/main.cfg.
std::string RtiFixture(const std::string& name)
{
    return zztest::readFile(std::string(ZZ_TEST_DATA_DIR) + "/rti/" + name);
}

Qv::PureString View(const std::string& s) { return Qv::PureString(s.data(), static_cast<Qv::s32>(s.size())); }

// Collects the messages of the serializer's channel while it lives.
class RtiCaptureSink : public Qv::LogSink {
public:
    // The sink's own level and the channel's level are both set to debug, so neither filter hides
    // a line that a test wants to count.
    RtiCaptureSink() : Qv::LogSink(Qv::LogDebug)
    {
        // Comes before getLevel(), so the level saved for the destructor is the one in force after
        // the update.
        Qv::Log::update();
        m_Saved = log_rti.getLevel();
        log_rti.setLevel(Qv::LogDebug);
        log_rti.addSink(this);
    }
    ~RtiCaptureSink() override
    {
        // The channel holds a plain pointer to this object, so the sink has to leave it before its
        // members are destroyed.
        log_rti.removeSink(this);
        log_rti.setLevel(m_Saved);
    }
    void write(const Qv::Log&, Qv::LogLevel, const Qv::PureString& text) override
    {
        // Guards m_Lines against a message that is logged on another thread while Count() walks
        // the vector.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Lines.emplace_back(text.chars(), static_cast<size_t>(text.length()));
    }
    // Counts lines, not occurrences: a line that holds the part twice adds one.
    int Count(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        int n = 0;
        for (const std::string& line : m_Lines)
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // Nothing clears this, so counts add up over several builds in one test: 5 refused includes,
    // then one more, are expected as 6.
    std::vector<std::string> m_Lines;

private:
    Qv::LogLevel m_Saved;
    std::mutex m_Lock;
};

struct RtiMember {
    std::string name;
    std::string text;
};

// Turns names and texts into the bytes of one package. A failed build is reported with EXPECT,
// since ASSERT cannot be used in a function that returns a value, so the caller then goes on with
// whatever bytes there are.
std::vector<Qv::u8> RtiPack(const std::vector<RtiMember>& members)
{
    std::vector<QvpTool::MemberDesc> descs;
    for (const RtiMember& m : members) {
        QvpTool::MemberDesc desc;
        desc.name = m.name;
        desc.data.assign(m.text.begin(), m.text.end());
        desc.mode = 1; // compressed, as GUI packages are
        descs.push_back(desc);
    }
    std::vector<Qv::u8> bytes;
    std::string error;
    EXPECT_TRUE(QvpTool::buildPackage(descs, QvpTool::PackOptions(), bytes, &error)) << error;
    return bytes;
}

// A package held in memory under the name "gui.qvp", as downloaded GUI
// packages are served.
class RtiMemoryPackage {
public:
    explicit RtiMemoryPackage(const std::vector<RtiMember>& members) : m_Bytes(RtiPack(members))
    {
        // The manager is shared by the whole program, so it is resized only when its size differs.
        // A second package made while the first is still in use leaves it alone.
        if (Qv::qvpManager.getSize() != 16)
            Qv::qvpManager.setSize(16);
        m_Files.setNMaxOpenedFiles(8);
        m_Files.addEntry("gui.qvp", m_Bytes.data(), static_cast<Qv::s32>(m_Bytes.size()));
    }
    // The pointer leads into this object, so the package must outlive each build that reads
    // through it. The fixture's TearDown runs after a test's local packages are gone and therefore
    // must not load anything.
    Qv::FileSystem* Files() { return &m_Files; }

private:
    // Declared before m_Files, so it is filled first and destroyed last: the entry in m_Files is
    // registered with a pointer to this storage.
    std::vector<Qv::u8> m_Bytes;
    Qv::SimpleMemoryFileSystem m_Files;
};

std::vector<RtiMember> RtiGuiPackage()
{
    return {{"screens/main.cfg", RtiFixture("main.cfg")},
            {"screens/common.cfg", RtiFixture("common.cfg")},
            {"screens/extra.cfg", RtiFixture("extra.cfg")}};
}

// Googletest makes a new fixture object for each test, so a serializer and its settings never
// carry over from one test to the next.
class ConfigSerializerTest : public ::testing::Test {
protected:
    void SetUp() override { RtiTestEnsureReady(); }
    // Frees the objects a test has built. A test that hands in its own object, or deletes one
    // itself, must call Reset() before it ends.
    void TearDown() override { RtiTestDeleteObjects(m_Serializer); }

    // The path starts at the root's name and goes down by member names, as in
    // "Screen:List:Button". A non-null result shows both that the object exists and that it can be
    // used as a T.
    template<class T>
    T* Get(const char* path)
    {
        return m_Serializer.GetObject(path).template Cast<T>();
    }
    // Builds a configuration text held in memory.
    void Build(const std::string& text)
    {
        // Lives only until Build() returns, so the built objects must not depend on its text
        // afterwards.
        Qv::Config config;
        Qv::TextFileMessages messages;
        // A failed ASSERT in a helper leaves only the helper. The test itself goes on, with
        // nothing newly created.
        ASSERT_TRUE(config.load(View(text), messages)) << RtiTestText(messages.getText());
        m_Serializer.Create(config);
    }

    cConfigSerializer m_Serializer;
};

} // namespace

// One build of the three fixture files feeds all the checks below. Pointers fetched in one block,
// such as a, b, screen and screenOther, serve as expected values in later blocks, so the order of
// the blocks matters.
TEST_F(ConfigSerializerTest, BuildsAGuiPackageWithConstantsTemplatesIncludesAndReferences)
{
    RtiMemoryPackage package(RtiGuiPackage());
    // Must be set before Create(), because "gui.qvp" exists only inside this file system and not
    // on disk.
    m_Serializer.SetFileSystem(package.Files());
    RtiCaptureSink messages;
    m_Serializer.Create("gui.qvp|screens/main.cfg");
    // Looks for the class name alone, so it speaks for lines that carry that name and not for
    // every message on the channel.
    EXPECT_EQ(messages.Count("cConfigSerializer"), 0);
    EXPECT_TRUE(m_Serializer.GetDefaultPath().isEmpty()); // set for this build only
    EXPECT_TRUE(m_Serializer.GetCurrentPath().isEmpty());

    // Roots in file order, the included files' objects where they were included.
    std::vector<std::string> roots;
    // A root holds an object but no name, so its name is found by looking for the entry with the
    // same object. A root without an entry would add nothing and make the comparison below fail.
    for (const cObjectPtr& root : m_Serializer.GetRoots())
        for (const cConfigSerializer::sObjectEntry& entry : m_Serializer.GetObjects())
            if (entry.m_Object == root) {
                roots.push_back(RtiTestText(entry.m_Path.view()));
                break;
            }
    const std::vector<std::string> expected = {"Early",  "Common",   "Extra",    "Late",   "Screen",
                                               "A",      "B",        "Fancy",    "Plain",  "Both",
                                               "Forced", "Numbered", "Mismatch", "Holder", "Forward"};
    EXPECT_EQ(roots, expected);

    // Constants: the include's later definition counts from there on; a
    // number is never a constant name; "Type" may name a constant.
    auto* early = Get<cRtiTestScreen>("Early");
    auto* late = Get<cRtiTestScreen>("Late");
    ASSERT_NE(early, nullptr);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(early->m_Count, 3);
    EXPECT_EQ(late->m_Count, 4);
    EXPECT_EQ(Get<cRtiTestScreen>("Numbered")->m_Count, 5);

    // Value conversions of every kind.
    EXPECT_EQ(late->m_Scale, 0.5f);
    // This is 2 to the power of 32 plus 5. A conversion that went through 32 bits would give 5.
    EXPECT_EQ(late->m_Big, 4294967301LL);
    EXPECT_EQ(RtiTestText(late->m_Label), "owned text"); // the configuration is gone by now
    EXPECT_EQ(late->m_Tiny, -3);
    EXPECT_TRUE(late->m_Flag);
    EXPECT_EQ(late->m_Level, 40); // through the setter
    // An ASSERT, so that a wrong length ends the test before an index reaches outside the string.
    // The array counts below are checked the same way.
    ASSERT_EQ(late->m_Wide.length(), 4);
    EXPECT_EQ(late->m_Wide[0], u'w');
    ASSERT_EQ(late->m_Numbers.getCount(), 3);
    EXPECT_EQ(late->m_Numbers[2], 3); // a constant from the include
    ASSERT_EQ(late->m_Names.getCount(), 2);
    // The item contains a space, so it must arrive as one name and not as two.
    EXPECT_EQ(RtiTestText(late->m_Names[1]), "b c");

    // Inline objects and relative references from Screen:List:Button.
    auto* screen = Get<cRtiTestScreen>("Screen");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(RtiTestText(screen->m_Title), "Main");
    // Screen and its List each have an Other. A reference resolved one level too high or too low
    // would therefore find a real button, but the wrong one, and the pointer comparisons below
    // would show it.
    auto* screenOther = Get<cRtiTestButton>("Screen:Other");
    auto* listOther = Get<cRtiTestButton>("Screen:List:Other");
    auto* listButton = Get<cRtiTestButton>("Screen:List:Button");
    ASSERT_NE(screenOther, nullptr);
    ASSERT_NE(listOther, nullptr);
    ASSERT_NE(listButton, nullptr);
    EXPECT_EQ(screen->m_Other, screenOther);
    EXPECT_EQ(screen->m_List, Get<cRtiTestScreen>("Screen:List"));
    EXPECT_EQ(screen->m_List->m_Button, listButton);
    // Seen from Screen:List:Button, one leading colon searches in the owner Screen:List and finds
    // Screen:List:Other. Two colons go one owner further up, to Screen, and find Screen:Other.
    EXPECT_EQ(listButton->m_Target, listOther);   // ":Other"
    EXPECT_EQ(listButton->m_Peer, screenOther);   // "::Other"
    EXPECT_EQ(RtiTestText(listOther->m_Caption), "list-other");

    // A reference from an include to an object defined later, and one to an
    // object of a later include.
    EXPECT_EQ(Get<cRtiTestButton>("Common")->m_Target, screenOther);
    auto* forward = Get<cRtiTestScreen>("Forward");
    auto* extraOther = Get<cRtiTestButton>("Extra:Other");
    ASSERT_NE(extraOther, nullptr);
    EXPECT_EQ(forward->m_Button, extraOther);

    // Templates: used twice, the first definition wins, the class comes from
    // the template, sub-object keys only after a template.
    auto* a = Get<cRtiTestButton>("A");
    auto* b = Get<cRtiTestButton>("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(RtiTestText(a->m_Caption), "BIG");
    EXPECT_EQ(RtiTestText(b->m_Caption), "B");
    EXPECT_TRUE(a->m_Visible);
    EXPECT_TRUE(b->m_Visible);
    auto* fancy = Get<cRtiTestScreen>("Fancy");
    ASSERT_NE(fancy, nullptr);
    ASSERT_NE(fancy->m_Icon, nullptr);
    // The member and the path lookup must lead to the same object, so a sub-object made through a
    // template key is registered like one written inline.
    EXPECT_EQ(fancy->m_Icon, Get<cRtiTestButton>("Fancy:Icon"));
    EXPECT_TRUE(fancy->m_Icon->m_Visible);
    EXPECT_EQ(fancy->m_Count, 8);
    auto* plain = Get<cRtiTestScreen>("Plain");
    EXPECT_EQ(plain->m_Icon, nullptr);
    // Without a template the key "Icon:Visible" is not split into a member and its sub-key. No
    // icon is created, and the whole key turns up among the custom ones.
    EXPECT_EQ(plain->m_Custom, (std::vector<std::string>{"Class", "Icon:Visible"}));
    EXPECT_NE(Get<cRtiTestButton>("Both"), nullptr); // "Class" before "Type"
    auto* forced = Get<cRtiTestScreen>("Forced");
    ASSERT_NE(forced, nullptr); // the template's class, not its own
    EXPECT_EQ(forced->m_Count, 8);

    // A pointer never holds an object of another class; an untyped object
    // value keeps the object with its class.
    EXPECT_EQ(Get<cRtiTestScreen>("Mismatch")->m_Button, nullptr);
    // The holder's member carries the object together with its class, which is what lets untyped
    // values be cast back later.
    const cObjectPtr any = Get<cRtiTestHolder>("Holder")->m_Any;
    EXPECT_EQ(any.m_Object, screen->m_List);
    // Classes are compared by the address of their static descriptor.
    EXPECT_EQ(any.m_Class, &cRtiTestScreen::s_ClassRTI);

    // Arrays: inline items, references in list order, a missing one left out.
    ASSERT_EQ(forward->m_Items.getCount(), 4);
    EXPECT_EQ(forward->m_Items[0], Get<cRtiTestButton>("Forward:Items:0"));
    EXPECT_EQ(RtiTestText(forward->m_Items[0]->m_Caption), "inline");
    EXPECT_EQ(forward->m_Items[1], a);
    EXPECT_EQ(forward->m_Items[2], screenOther);
    // This null item is counted in the 4, so code that walks such an array has to expect null
    // entries.
    EXPECT_EQ(forward->m_Items[3], nullptr);
    ASSERT_EQ(forward->m_Clickables.getCount(), 2);
    // The cast gives the address of the clickable part, which may differ from the address of the
    // button when a class has several bases. The array has to hold the converted pointer.
    EXPECT_EQ(forward->m_Clickables[0], static_cast<cRtiTestClickable*>(b));
    EXPECT_EQ(forward->m_Clickables[1], static_cast<cRtiTestClickable*>(extraOther));
}

// No file system is set on the serializer here, so both the top file and its include have to come
// through the global one. The include "lower.cfg" is looked up next to the including file, as
// ui/lower.cfg.
TEST_F(ConfigSerializerTest, ReadsAPackageOnDiskThroughTheGlobalFileSystem)
{
    zztest::TempDir dir;
    const std::vector<Qv::u8> bytes =
        RtiPack({{"ui/top.cfg", "Includes = { i = \"lower.cfg\" }\n"
                                "Top = { Class = cRtiTestScreen Button = Lower }\n"},
                 {"ui/lower.cfg", "Lower = { Class = cRtiTestButton Caption = disk }\n"}});
    // The package is binary. Building the string from a range keeps its length, even when the
    // bytes contain zeros.
    ASSERT_TRUE(zztest::writeFile(dir.file("gui.qvp"), std::string(bytes.begin(), bytes.end())));
    // No RtiMemoryPackage is made in this test, so the open file limit and the manager's size have
    // to be set here, before the first read.
    Qv::fileSystem_default.setNMaxOpenedFiles(1024);
    if (Qv::qvpManager.getSize() != 16)
        Qv::qvpManager.setSize(16);
    // The part before the bar is the package's path on disk, the part after it the path inside the
    // package.
    const std::string name = dir.file("gui.qvp") + "|ui/top.cfg";
    m_Serializer.Create(View(name));
    auto* top = Get<cRtiTestScreen>("Top");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->m_Button, nullptr);
    EXPECT_EQ(RtiTestText(top->m_Button->m_Caption), "disk");
    // Closes the cached package, so that it is not held open when the temporary folder goes out of
    // scope.
    Qv::fileSystem->closeCached();
}

TEST_F(ConfigSerializerTest, IncludesStayInsideTheIncludingFolder)
{
    RtiMemoryPackage package({{"screens/self.cfg", "Includes = { me = \"self.cfg\" }\n"
                                                   "Self = { Class = cRtiTestButton }\n"},
                              {"up.cfg", "Up = { Class = cRtiTestButton }\n"}});
    m_Serializer.SetFileSystem(package.Files());
    RtiCaptureSink messages;
    m_Serializer.Create("gui.qvp|screens/self.cfg");
    // The file includes itself. The inner read is skipped with one line, and the file's own object
    // is still built.
    EXPECT_EQ(messages.Count("already being read"), 1);
    EXPECT_FALSE(m_Serializer.GetObject("Self").IsNull());
    // Removes the objects of this build, so that the lookups after the next one cannot find old
    // ones.
    RtiTestDeleteObjects(m_Serializer);

    // From memory (no default path): plain relative names only.
    Build("Includes = {\n"
          "  a = \"/etc/passwd\"\n"
          "  b = \"../up.cfg\"\n"
          "  c = \"screens/../../up.cfg\"\n"
          "  d = \"other.qvp|up.cfg\"\n"
          "  e = \"..\\\\up.cfg\"\n"
          "}\n"
          "Kept = { Class = cRtiTestButton }\n");
    // One line for each of a to e: an absolute path, a leading "..", a ".." hidden further inside,
    // another package, and a ".." written with a backslash.
    EXPECT_EQ(messages.Count("leaves the including folder"), 5);
    EXPECT_FALSE(m_Serializer.GetObject("Kept").IsNull());
    EXPECT_TRUE(m_Serializer.GetObject("Up").IsNull());
    RtiTestDeleteObjects(m_Serializer);

    // Inside a package folder: the same names are refused there too.
    RtiMemoryPackage nested({{"screens/top.cfg", "Includes = { b = \"../up.cfg\" }\n"
                                                 "Top = { Class = cRtiTestButton }\n"},
                             {"up.cfg", "Up = { Class = cRtiTestButton }\n"}});
    // Both packages are called gui.qvp. The file system set here decides which of them is read.
    m_Serializer.SetFileSystem(nested.Files());
    m_Serializer.Create("gui.qvp|screens/top.cfg");
    // Five lines from the build before plus one from this one, as the sink has been listening all
    // along.
    EXPECT_EQ(messages.Count("leaves the including folder"), 6);
    // From screens/ the name would lead to up.cfg, which this package does contain. Up is absent
    // because the include was refused, not because the file could not be found.
    EXPECT_TRUE(m_Serializer.GetObject("Up").IsNull());
    EXPECT_FALSE(m_Serializer.GetObject("Top").IsNull());
}

// Files that include each other four times over would build 4^N objects:
// each file is read at most once per build, a repeat is skipped with one
// line, and the next build reads them all again.
TEST_F(ConfigSerializerTest, EachFileIsIncludedAtMostOncePerBuild)
{
    // Gives seven files, l0 to l6. Without the rule they would build 1 + 4 + 16 and so on up to
    // 4096, together 5461 objects. That is below the limit of 16384, so the object limit cannot
    // hide a failure here.
    const int levels = 6;
    std::vector<RtiMember> members;
    for (int k = 0; k <= levels; ++k) {
        std::string text = "L" + std::to_string(k) + " = { Class = cRtiTestButton }\n";
        // The last file includes nothing, which ends the chain.
        if (k < levels) {
            const std::string next = "\"l" + std::to_string(k + 1) + ".cfg\"";
            text += "Includes = { a = " + next + " b = " + next + " c = " + next + " d = " + next + " }\n";
        }
        members.push_back({"ui/l" + std::to_string(k) + ".cfg", text});
    }
    RtiMemoryPackage package(members);
    m_Serializer.SetFileSystem(package.Files());
    RtiCaptureSink messages;
    // The second round uses the same serializer and shows that the record of files already read
    // does not outlast a build.
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        // Does its work in the second round: the object count must be 7 again, not 14.
        RtiTestDeleteObjects(m_Serializer);
        m_Serializer.Create("gui.qvp|ui/l0.cfg");
        EXPECT_EQ(m_Serializer.GetObjects().getCount(), levels + 1);
        for (int k = 0; k <= levels; ++k)
            EXPECT_NE(Get<cRtiTestButton>(("L" + std::to_string(k)).c_str()), nullptr) << k;
        // Each of the six including files names its successor four times, and three of those are
        // repeats. That makes 18 lines after the first build and 36 after the second.
        EXPECT_EQ(messages.Count("was read before in this build, skipped"), 3 * levels * (build + 1));
    }
    // Checks a single link of the chain: three repeats in each of two builds, with both the
    // including and the included file named in the line.
    EXPECT_EQ(messages.Count("gui.qvp|ui/l2.cfg: include gui.qvp|ui/l3.cfg was read before"), 2 * 3);
}

// A template with many sub-objects used many times builds far more objects
// than the text is long: a build makes at most MaxObjectsPerBuild objects.
// Content from outside is cut there with one line; the program's own stops
// naming the file.
namespace {
// Each S object makes one screen and its 50 buttons, so 51 objects. 400 of them would make 20400,
// which is above the limit of 16384.
std::string ManyObjectsText()
{
    std::string items;
    for (int i = 0; i < 50; ++i)
        items += " { Class = cRtiTestButton }";
    std::string text = "Templates = { Fifty = { Class = cRtiTestScreen Items = [" + items + " ] } }\n";
    for (int i = 0; i < 400; ++i)
        text += "S" + std::to_string(i) + " = { Template = Fifty }\n";
    return text;
}
} // namespace

TEST(ConfigSerializerLimitTest, ABuildMakesABoundedNumberOfObjects)
{
    RtiTestEnsureReady();
    RtiMemoryPackage package(std::vector<RtiMember>{{"many.cfg", ManyObjectsText()}});
    RtiCaptureSink sink;
    cConfigSerializer serializer;
    // Has to be set before Create(). It turns a stop of the program into a log line and a partial
    // result.
    serializer.SetRefusing(true);
    serializer.SetFileSystem(package.Files());
    serializer.Create("gui.qvp|many.cfg");
    EXPECT_TRUE(serializer.HasRefused());
    EXPECT_EQ(serializer.GetObjects().getCount(), cConfigSerializer::MaxObjectsPerBuild);
    // The limit is written out in the expected text, so this line has to change together with
    // MaxObjectsPerBuild.
    EXPECT_EQ(sink.Count("gui.qvp|many.cfg: more than 16384 objects in one build"), 1);
    // The cut falls near S321, since 321 times 51 is 16371. S0 lies well before it and S399 well
    // after it.
    EXPECT_NE(serializer.GetObject("S0").Cast<cRtiTestScreen>(), nullptr);
    EXPECT_TRUE(serializer.GetObject("S399").IsNull());
    RtiTestDeleteObjects(serializer);

    // The statement runs in a child process, so its objects need no deleting here. The pattern is
    // a regular expression, where a bar would separate alternatives, so a dot stands in its place.
    EXPECT_DEATH(
        {
            cConfigSerializer own;
            own.SetFileSystem(package.Files());
            own.Create("gui.qvp|many.cfg");
        },
        "gui.qvp.many.cfg: more than 16384 objects in one build");
}

TEST_F(ConfigSerializerTest, SerializeRootAppliesOnlyTheFirstObjectDescription)
{
    cRtiTestScreen screen;
    Qv::Config config;
    Qv::TextFileMessages messages;
    ASSERT_TRUE(config.load("Start = 6\n"
                            "Templates = { T = { Scale = 2.5 } }\n"
                            "First = { Template = T Count = Start\n"
                            "          Other = { Class = cRtiTestButton } Button = First:Other }\n"
                            "Second = { Class = cRtiTestScreen Count = 9 }\n",
                            messages));
    // The caller supplies the object and its class, so First needs no Class key. Its template, the
    // constant Start and the reference to its own sub-object are still resolved.
    m_Serializer.SerializeRoot(config, cObjectPtr(&screen, &cRtiTestScreen::s_ClassRTI));
    EXPECT_EQ(screen.m_Count, 6);
    EXPECT_EQ(screen.m_Scale, 2.5f);
    ASSERT_NE(screen.m_Other, nullptr);
    EXPECT_EQ(screen.m_Button, screen.m_Other); // "First:Other"
    ASSERT_EQ(m_Serializer.GetRoots().getCount(), 1);
    // The root is the caller's screen itself, not a copy.
    EXPECT_EQ(m_Serializer.GetRoots()[0].m_Object, &screen);
    EXPECT_TRUE(m_Serializer.GetObject("Second").IsNull());
    // The serializer created this button on the heap, while the screen lives on the stack, so only
    // the button is deleted.
    delete screen.m_Other;
    // Makes the serializer forget both objects. Otherwise TearDown would try to delete a screen on
    // the stack and a button that is already gone.
    m_Serializer.Reset();
}

TEST_F(ConfigSerializerTest, OverlongNamesAndPathsAreCutWithAMessage)
{
    const std::string longName(200, 'N');
    std::string nested = "{ Class = cRtiTestScreen Count = 1 }";
    // Each pass wraps one more screen around the text, giving 21 screens joined by 20 List
    // members. The 200 characters of the name plus 20 times ":List" come to 300, beyond the 256
    // allowed for a path.
    for (int i = 0; i < 20; ++i)
        nested = "{ Class = cRtiTestScreen List = " + nested + " }";
    RtiCaptureSink messages;
    Build(std::string(80, 'C') + " = 5\n" + longName + " = " + nested + "\nRef = { Class = cRtiTestButton Target = " +
          std::string(300, 'R') + " }\n");
    // At least one line is asked for and not exactly one, as the same long name may be met more
    // than once in a build.
    EXPECT_GE(messages.Count("constant name longer than 64"), 1);
    EXPECT_GE(messages.Count("object name longer than 64"), 1);
    EXPECT_GE(messages.Count("object path longer than 256"), 1);
    EXPECT_GE(messages.Count("reference path longer than 256"), 1);
    for (const cConfigSerializer::sObjectEntry& entry : m_Serializer.GetObjects())
        EXPECT_LE(entry.m_Path.length(), cConfigSerializer::MaxPathLength);
    // The whole chain was built and linked.
    auto* top = m_Serializer.GetRoots()[0].Cast<cRtiTestScreen>();
    ASSERT_NE(top, nullptr);
    int depth = 0;
    // Follows the member pointers instead of looking up paths, because paths this deep are cut.
    for (cRtiTestScreen* s = top; s->m_List; s = s->m_List)
        ++depth;
    EXPECT_EQ(depth, 20);
    // Each level entered has to be left again, also where the path was cut. A leftover would end
    // up in front of the next build's paths.
    EXPECT_TRUE(m_Serializer.GetCurrentPath().isEmpty());
}

TEST_F(ConfigSerializerTest, UnusableValuesLeaveTheMemberUnchangedWithALogLine)
{
    RtiCaptureSink sink;
    Build("X = { Class = cRtiTestScreen Flag = true Count = 3 NavToScreen = 1 Scale = wide Tiny = 2 "
          "Numbers = [1 two 3] }");
    cRtiTestScreen* x = Get<cRtiTestScreen>("X");
    ASSERT_NE(x, nullptr);
    // The word "true" is not accepted as a value for this flag, so the member keeps its initial
    // false.
    EXPECT_FALSE(x->m_Flag);
    EXPECT_EQ(x->m_Scale, 0.0f);
    // Count follows the rejected Flag and Tiny the rejected Scale, so one bad value does not stop
    // the keys after it.
    EXPECT_EQ(x->m_Count, 3);
    EXPECT_EQ(x->m_Tiny, 2);
    // Only the bad item is dropped and the later ones move up: [1 two 3] becomes 1 and 3.
    ASSERT_EQ(x->m_Numbers.getCount(), 2);
    EXPECT_EQ(x->m_Numbers[1], 3);
    // A key that names NavToScreen is reported but does not trigger the call.
    EXPECT_EQ(x->m_NavCalls, 0);
    EXPECT_EQ(sink.Count("'Flag' of class 'cRtiTestScreen'"), 1);
    EXPECT_EQ(sink.Count("'Scale' of class 'cRtiTestScreen'"), 1);
    EXPECT_EQ(sink.Count("'Numbers' of class 'cRtiTestScreen'"), 1);
    EXPECT_EQ(sink.Count("'NavToScreen' of class 'cRtiTestScreen'"), 1);
}

// Googletest runs suites whose names end in DeathTest before the others. Each text is tried twice,
// once from memory and once inside an included file, to check the file name in the message as
// well.
TEST(ConfigSerializerDeathTest, MissingClassesTemplatesAndFilesStop)
{
    RtiTestEnsureReady();
    struct Case {
        const char* text;
        const char* message;
    };
    // Each stop names the file it was reading.
    const Case cases[] = {
        {"X = { Template = Nope }", "the template Nope is not defined"},
        {"X = { Class = cNoSuchClass }", "the object X names the unknown class cNoSuchClass"},
        {"X = { Count = 1 }", "the object X names no class"},
        {"X = { Class = cRtiTestClickable }", "the object X cannot create an abstract class cRtiTestClickable"},
    };
    for (const Case& c : cases) {
        Qv::Config config;
        Qv::TextFileMessages messages;
        // Parsed outside the death statement, so a text that does not parse cannot pass for the
        // expected stop.
        ASSERT_TRUE(config.load(c.text, messages)) << c.text;
        EXPECT_DEATH(
            {
                cConfigSerializer serializer;
                serializer.Create(config);
            },
            std::string("cConfigSerializer: .configuration in memory.: ") + c.message)
            << c.text;
        // The fault sits in the included file, so the message must name sub/root.cfg and not
        // top.cfg, where the build began.
        RtiMemoryPackage inPackage(std::vector<RtiMember>{{"top.cfg", "Includes = { i = \"sub/root.cfg\" }"},
                                                          {"sub/root.cfg", c.text}});
        EXPECT_DEATH(
            {
                cConfigSerializer serializer;
                serializer.SetFileSystem(inPackage.Files());
                serializer.Create("gui.qvp|top.cfg");
            },
            std::string("cConfigSerializer: gui.qvp.sub/root.cfg: ") + c.message)
            << c.text;
    }
    // Here a.cfg itself loads and its include does not. The check after it asks for a top file
    // that is absent, which has a message of its own.
    RtiMemoryPackage package(std::vector<RtiMember>{{"a.cfg", "Includes = { i = \"missing.cfg\" }"}});
    EXPECT_DEATH(
        {
            cConfigSerializer serializer;
            serializer.SetFileSystem(package.Files());
            serializer.Create("gui.qvp|a.cfg");
        },
        "cannot load the included configuration gui.qvp.missing.cfg");
    EXPECT_DEATH(
        {
            cConfigSerializer serializer;
            serializer.SetFileSystem(package.Files());
            serializer.Create("gui.qvp|nothing.cfg");
        },
        "cannot load the configuration gui.qvp.nothing.cfg");
}

// The same faults that stop the program by default are passed over here. Last stands behind all of
// them, so finding it shows that the build went on to the end of the file.
TEST(ConfigSerializerRefusingTest, BrokenObjectsAndFilesAreLeftOutWithOneLineEach)
{
    RtiTestEnsureReady();
    // An unknown class, no class, a missing template and an abstract class:
    // each object left out with one line naming the file and the key; the
    // good objects are built.
    RtiMemoryPackage package(std::vector<RtiMember>{
        {"outside.cfg", "Good = { Class = cRtiTestScreen Count = 3 }\n"
                        "Unknown = { Class = cNoSuchClass }\n"
                        "Classless = { Count = 1 }\n"
                        "Templated = { Template = Nope }\n"
                        "Abstract = { Class = cRtiTestClickable }\n"
                        "Includes = { a = \"missing.cfg\" b = \"broken.cfg\" }\n"
                        "Last = { Class = cRtiTestScreen }\n"},
        {"broken.cfg", "X = [ 1 2\n"}});
    RtiCaptureSink sink;
    cConfigSerializer serializer;
    serializer.SetRefusing(true);
    serializer.SetFileSystem(package.Files());
    serializer.Create("gui.qvp|outside.cfg");
    EXPECT_TRUE(serializer.HasRefused());
    ASSERT_EQ(serializer.GetRoots().getCount(), 2);
    EXPECT_NE(serializer.GetObject("Good").Cast<cRtiTestScreen>(), nullptr);
    EXPECT_NE(serializer.GetObject("Last").Cast<cRtiTestScreen>(), nullptr);
    // In this mode an abstract class is reported like an unknown one, while the stopping mode has
    // a separate message for it.
    const char* refusals[] = {"gui.qvp|outside.cfg: the object Unknown names an unknown class cNoSuchClass",
                              "gui.qvp|outside.cfg: the object Classless names no class",
                              "gui.qvp|outside.cfg: the object Templated names a missing template Nope",
                              "gui.qvp|outside.cfg: the object Abstract names an unknown class cRtiTestClickable",
                              "gui.qvp|outside.cfg: include a cannot be loaded",
                              "gui.qvp|outside.cfg: include b has parse messages"};
    for (const char* refusal : refusals)
        EXPECT_EQ(sink.Count(refusal), 1) << refusal;
    RtiTestDeleteObjects(serializer);

    // A file that cannot be loaded, or has parse messages: nothing built.
    for (const char* name : {"gui.qvp|nothing.cfg", "gui.qvp|broken.cfg"}) {
        // A new serializer for each name, so that HasRefused() speaks for this file alone.
        cConfigSerializer refusing;
        refusing.SetRefusing(true);
        refusing.SetFileSystem(package.Files());
        refusing.Create(name);
        EXPECT_TRUE(refusing.HasRefused()) << name;
        EXPECT_TRUE(refusing.GetRoots().isEmpty());
        // The sink has also seen the first build, but there broken.cfg was reported under the name
        // of outside.cfg. The colon after the name keeps those lines out of the count.
        EXPECT_EQ(sink.Count(std::string(name) + ": "), 1) << name;
    }
    // A clean build refuses nothing.
    RtiMemoryPackage cleanPackage(std::vector<RtiMember>{{"clean.cfg", "Good = { Class = cRtiTestScreen }\n"}});
    cConfigSerializer clean;
    clean.SetRefusing(true);
    clean.SetFileSystem(cleanPackage.Files());
    clean.Create("gui.qvp|clean.cfg");
    EXPECT_FALSE(clean.HasRefused());
    RtiTestDeleteObjects(clean);
}

TEST(ConfigSerializerRefusingTest, ARequiredBaseAndAnInMemoryTextsIncludesAreRefused)
{
    RtiTestEnsureReady();
    Qv::Config config;
    Qv::TextFileMessages messages;
    ASSERT_TRUE(config.load("Fancy = { Class = cRtiTestFancyButton }\n"
                            "Screen = { Class = cRtiTestScreen }\n"
                            "Includes = { a = \"outside.cfg\" }\n"
                            "Plain = { Class = cRtiTestButton }\n",
                            messages));
    RtiCaptureSink sink;
    cConfigSerializer serializer;
    serializer.SetRefusing(true);
    // Checked for each root object: cRtiTestButton itself and the fancy button pass, the screen is
    // left out, and the objects after it are still built.
    serializer.SetRequiredBase(&cRtiTestButton::s_ClassRTI);
    serializer.Create(config);
    EXPECT_TRUE(serializer.HasRefused());
    ASSERT_EQ(serializer.GetRoots().getCount(), 2);
    EXPECT_NE(serializer.GetObject("Fancy").Cast<cRtiTestButton>(), nullptr);
    EXPECT_NE(serializer.GetObject("Plain").Cast<cRtiTestButton>(), nullptr);
    EXPECT_TRUE(serializer.GetObject("Screen").IsNull());
    EXPECT_EQ(sink.Count("the object Screen names a class outside cRtiTestButton"), 1);
    // When refusing, even a plain relative name is turned down for a text from memory, because
    // there is no folder it could belong to.
    EXPECT_EQ(sink.Count("the object Includes includes files into a text without a folder"), 1);
    RtiTestDeleteObjects(serializer);
}

TEST(GuiConfigLoaderTest, DefaultLoaderTellsMissingFromBadFiles)
{
    RtiMemoryPackage package({{"good.cfg", "a = 1\n"}, {"broken.cfg", "a = [ 1 2\n"}, {"soft.cfg", "a b\n"}});
    cGUIDefaultConfigLoader loader;
    // A pointer that is not null and is never followed. The null check after the first call
    // therefore shows that the loader clears it on failure, and not that it was null from the
    // start.
    Qv::Config* config = reinterpret_cast<Qv::Config*>(&loader);
    // The result tells the cases apart: 0 is loaded, 1 is a file that is not there, 2 is a file
    // that was read but gave parse messages.
    EXPECT_EQ(loader.TryLoadConfig("gui.qvp|missing.cfg", config, package.Files()), 1);
    EXPECT_EQ(config, nullptr);
    EXPECT_EQ(loader.TryLoadConfig("gui.qvp|broken.cfg", config, package.Files()), 2);
    EXPECT_EQ(config, nullptr);
    EXPECT_EQ(loader.TryLoadConfig("gui.qvp|soft.cfg", config, package.Files()), 2);
    EXPECT_EQ(config, nullptr);
    ASSERT_EQ(loader.TryLoadConfig("gui.qvp|good.cfg", config, package.Files()), 0);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(RtiTestText(config->findValue("a")), "1");
    // A loaded configuration is given back to the loader it came from and not deleted by the
    // caller.
    loader.ReleaseConfig(*config);
    EXPECT_EQ(loader.LoadConfig("gui.qvp|missing.cfg", package.Files()), nullptr);
}

TEST(GuiConfigLoaderTest, CachingLoaderSharesConfigurationsByName)
{
    RtiTestEnsureReady();
    RtiMemoryPackage package(
        std::vector<RtiMember>{{"one.cfg", "Shared = { Class = cRtiTestButton Caption = one }\n"}});
    // Declared before the serializer that keeps a pointer to it, so it is destroyed after that
    // serializer.
    cTOVGUIConfigLoader loader;
    Qv::Config* first = loader.LoadConfig("gui.qvp|one.cfg", package.Files());
    Qv::Config* second = loader.LoadConfig("gui.qvp|one.cfg", package.Files());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(loader.GetUserCount("gui.qvp|one.cfg"), 2);
    EXPECT_EQ(loader.LoadConfig("gui.qvp|none.cfg", package.Files()), nullptr);
    // The failed load just before leaves no entry in the cache.
    EXPECT_EQ(loader.GetCachedCount(), 1);

    // Serializers made while the loader is installed use it.
    gGUIConfigLoader = &loader;
    cConfigSerializer serializer;
    // The serializer picked up the loader when it was constructed, so the global can be cleared at
    // once. It must not go on pointing to a local object after the test.
    gGUIConfigLoader = nullptr;
    cConfigSerializer plain;
    EXPECT_EQ(serializer.GetLoader(), &loader);
    EXPECT_NE(plain.GetLoader(), &loader);
    serializer.SetFileSystem(package.Files());
    serializer.Create("gui.qvp|one.cfg");
    EXPECT_EQ(loader.GetUserCount("gui.qvp|one.cfg"), 2); // taken and given back
    auto* shared = serializer.GetObject("Shared").Cast<cRtiTestButton>();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(RtiTestText(shared->m_Caption), "one");
    RtiTestDeleteObjects(serializer);

    // Closing keeps what is still in use.
    loader.ReleaseConfig(*first);
    loader.CloseCached();
    EXPECT_EQ(loader.GetCachedCount(), 1);
    loader.ReleaseConfig(*second);
    loader.CloseCached();
    EXPECT_EQ(loader.GetCachedCount(), 0);
}
