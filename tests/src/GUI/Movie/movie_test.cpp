// UI movies: the movie file and its node tree (dotted paths, children in
// file order, show / process / hide over the tree, clones) and how broken
// movies are handled (bundled content stops naming movie, node and name;
// outside content is left unloaded with one log line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVDataNode.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "base/log.h"
#include "guitest.h"
#include "movietest.h"
#include "scene/scene.h"

// A node that records what happens to it and, with "Needs" set, fails to
// resolve that name at Initialize.
class cMovieTestNode : public cGUIQVMovieNode {
    // Pairs with GUI_MOVIE_NODE_DEFINE and InitClass below, which let a movie file create the node
    // through "Class = cMovieTestNode" and fill its properties.
    GUI_MOVIE_NODE_DECLARE(cMovieTestNode)
public:
    // Both bits are set from the start, so a new node takes part in Process until a test clears
    // the processed bit.
    cMovieTestNode() { m_Flags = eGUIMovieNodeFlag_Visible | eGUIMovieNodeFlag_Processed; }

    // One list shared by every test node of every movie, clones included. It outlives a single
    // test, so the fixture clears it in SetUp, and tests clear it again before a step whose whole
    // sequence they compare.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
    // An entry is the node's name, a dot and the event, such as "A.Initialize". The name is read
    // at the time of the call, so a renamed node records under its new name from then on.
    void Record(const std::string& what) { Log().push_back(std::string(m_Name.chars(), m_Name.length()) + "." + what); }

    // Records before passing on to the children, so a parent's entry comes ahead of its
    // children's: Root, then A, then B for the tree in kTree.
    void Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib) override
    {
        m_Parent = parent;
        Record("Initialize");
        // With Needs = Hinge on a node Kid in space.cfg, the error reads "space.cfg: node Kid
        // names the missing space Hinge", which the table of broken movies expects.
        if (!m_Needs.isEmpty())
            cGUIQVMovie::ConfigError(this, "the missing space", m_Needs);
        InitializeNodes(this, lib);
    }
    // Copies the name, the value and the children, and takes the parent from the caller, since the
    // original's parent belongs to the other tree. Flags are left as the constructor sets them, so
    // the copy of a shown node starts unshown.
    cGUIQVMovieNode* Clone(const cGUIQVMovieNode* parent) const override
    {
        auto* clone = new cMovieTestNode;
        clone->m_Name = m_Name;
        // The interface hands the parent over as const, while GetParent returns it as non-const,
        // so the cast is needed to store it.
        clone->m_Parent = const_cast<cGUIQVMovieNode*>(parent);
        clone->m_Value = m_Value;
        CloneNodesTo(clone);
        return clone;
    }
    void PostInitialize() override
    {
        Record("PostInitialize");
        PostInitializeNodes();
    }
    // Sets the flag and records before the children are shown. Hide does the same steps in the
    // opposite order, so a parent is shown for as long as its children are.
    void Show(cGraphicsLib* lib, Qv::Fp::Scene& scene) override
    {
        SetFlag(eGUIMovieNodeFlag_Shown, true);
        Record("Show");
        ShowNodes(lib, scene);
    }
    void Process(float dt) override
    {
        // std::to_string writes a float with six decimals, so a step of 0.25f is recorded as
        // "Process0.250000". Tests should use steps that are exact in binary to keep the expected
        // text predictable.
        Record("Process" + std::to_string(dt));
        ProcessNodes(dt);
    }
    void ValidateWorldMatrix() override
    {
        Record("Validate");
        ValidateNodes();
    }
    // Children go first, then the entry, then the flag: a child being hidden still finds its
    // parent marked as shown.
    void Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene) override
    {
        HideNodes(lib, scene);
        Record("Hide");
        SetFlag(eGUIMovieNodeFlag_Shown, false);
    }
    // Sets this node's bit without looking at eGUIMovieNodeFlag_OwnVisibility. The children that
    // keep their own visibility are passed over further down, in SetNodesVisibility, so a direct
    // call on such a node still changes it.
    void SetVisibility(bool visible) override
    {
        SetFlag(eGUIMovieNodeFlag_Visible, visible);
        SetNodesVisibility(visible);
    }
    cGUIQVMovieNode* GetParent() const override { return m_Parent; }

    // Null for the root. For a child of a group this is the group's parent, not the group.
    cGUIQVMovieNode* m_Parent = nullptr;
    int m_Value = 0;
    // Empty means that nothing is missing and Initialize goes through. Clone does not copy it.
    Qv::String m_Needs;
};

GUI_MOVIE_NODE_DEFINE(cMovieTestNode)

void cMovieTestNode::InitClass(cClassRTIBase* rti, cMovieTestNode* p)
{
    // This parent link is what makes the class count as a movie node. cMovieTestOther below has
    // none, and movies that use it as a node are refused.
    rti->AddParent<cGUIQVMovieNode>(p);
    // The property names are the keys a movie file uses. Other plain entries, such as Number and
    // Words in kTree, set nothing here and make no child either.
    rti->AddProperty(RTIProperty("Value", RTI_MEMBER(p, m_Value)));
    rti->AddProperty(RTIProperty("Needs", RTI_MEMBER(p, m_Needs)));
}

// A reflected class that makes no movie node.
class cMovieTestOther {
    // Registered like any reflected class, so a movie file can name it. The failure it causes is
    // therefore about the kind of class, unlike cNoSuchNode, which is an unknown name.
    RTI_DECLARE_CLASS(cMovieTestOther)
public:
    virtual ~cMovieTestOther() = default;
    int m_Value = 0;
};

RTI_DEFINE_CLASS(cMovieTestOther)

void cMovieTestOther::InitClass(cClassRTIBase* rti, cMovieTestOther* p)
{
    rti->AddProperty(RTIProperty("Value", RTI_MEMBER(p, m_Value)));
}

namespace {

using movietest::Str;

using movietest::GuiLogCapture;

// The repository and the scene are members, while the movies are locals of the test bodies. The
// movies are thus destroyed first, which matters because destroying a shown movie hides it, and
// hiding works on the scene.
class MovieTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        StartInTempFolder();
        cMovieTestNode::Log().clear();
        // Movies are read from disk through the global file system.
        static const bool filesReady = [] {
            // Held in a static local so that the limit is set once per process, however many tests
            // run.
            Qv::fileSystem_default.setNMaxOpenedFiles(1024);
            return true;
        }();
        (void)filesReady;
    }

    // Writes the movie into the GUI configuration folder (an empty text
    // writes nothing) and loads it.
    Qv::SharedPointer<cGUIQVMovie> Load(const std::string& name, const std::string& text, bool outside = false)
    {
        // Empty text serves two cases: a file that must be missing, and a file the caller has
        // already written, as the death tests do.
        if (!text.empty())
            guitest::writeTempFile(name, text);
        Qv::SharedPointer<cGUIQVMovie> movie(new cGUIQVMovie(Qv::PureString(name.c_str())));
        // Must come before Initialize, which is where a broken movie either stops the program or
        // is left unloaded.
        movie->SetOutside(outside);
        // PostInitialize is not called here. Tests that want it call it themselves, so the log
        // after Load starts with the Initialize entries.
        movie->Initialize(m_Repository, &GUI::gGUI.GetGraphicsLib(), &m_Scene);
        return movie;
    }

    std::vector<std::string>& Log() { return cMovieTestNode::Log(); }

    Qv::LoadRepository m_Repository;
    Qv::Fp::Scene m_Scene;
};

// A and Z both hold a B, with the values 1 and 2, so a test can tell which one a path found. Only
// Z holds a C. Other stands beside Root instead of under it and is out of reach of the movie's
// paths.
const char* const kTree = "Root = { Class = cMovieTestNode Value = 7 Number = 3 Words = \"not a node\"\n"
                          "  A = { Class = cMovieTestNode B = { Class = cMovieTestNode Value = 1 } }\n"
                          "  Z = { Class = cMovieTestNode B = { Class = cMovieTestNode Value = 2 }\n"
                          "        C = { Class = cMovieTestNode } }\n"
                          "  G = { Class = cGUIQVGroupNode In = { Class = cMovieTestNode } }\n"
                          "}\n"
                          "Other = { Class = cMovieTestNode }\n";

// Changes the loaded tree in code to get repeated and dotted names, then runs a table of paths
// against it.
TEST_F(MovieTest, DottedPathsFindTheFirstMatchInFileOrder)
{
    auto movie = Load("paths.cfg", kTree);
    ASSERT_TRUE(movie->IsLoaded());
    cGUIQVMovieNode* root = movie->GetRoot();
    EXPECT_EQ(Str(root->GetName()), "Root");
    // The number and the text entries made no children.
    EXPECT_EQ(root->GetChildCount(), 3);
    // A file's keys are unique and have no dots; nodes named in code may
    // repeat a name or hold dots. A second "A" (as Z, renamed) comes after
    // the first: the first match wins, and the search goes on into it when
    // the first has no match.
    movie->GetNode("Root.Z")->SetName("A");
    // For the path "Root.Dot.Name" the child's whole name has to be matched against the rest of
    // the path. Cutting the path at each dot would look for a child "Dot" and find nothing.
    auto* dotted = new cMovieTestNode;
    dotted->SetName("Dot.Name");
    root->AddChild(dotted);
    struct Case {
        const char* path;
        int value; // the found test node's Value; -1: the root; 0: nothing found
        const char* name;
    };
    // A null name marks a path that must find nothing. The value is compared only when above zero,
    // so C, Dot.Name and In are checked by name alone. "Root.A.B" gives 1, from the first A.
    // "Root.A.C" fails in the first A and succeeds in the renamed Z. "Root.Z.B" finds nothing, as
    // no child is called Z any more. "Roo" and "Rootx" show that a partial name is no match.
    const Case cases[] = {
        {"Root", -1, "Root"},   {"Root.", 0, nullptr},      {"Rootx", 0, nullptr},  {"Roo", 0, nullptr},
        {"", 0, nullptr},       {"Root.A.B", 1, "B"},       {"Root.A.C", 0, "C"},   {"Root.A.X", 0, nullptr},
        {"Root..A", 0, nullptr}, {"Root.Dot.Name", 0, "Dot.Name"}, {"Root.G.In", 0, "In"}, {"Other", 0, nullptr}, {"Root.Z.B", 0, nullptr},
    };
    for (const Case& c : cases) {
        cGUIQVMovieNode* node = movie->GetNode(Qv::PureString(c.path));
        if (!c.name) {
            EXPECT_EQ(node, nullptr) << c.path;
            continue;
        }
        // Asserts instead of expecting, because the next lines use the node.
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(Str(node->GetName()), c.name) << c.path;
        if (c.value > 0) {
            // The cast holds because the rows with a value above zero all lead to cMovieTestNode
            // objects.
            EXPECT_EQ(static_cast<cMovieTestNode*>(node)->m_Value, c.value) << c.path;
        }
    }
    EXPECT_EQ(static_cast<cMovieTestNode*>(root)->m_Value, 7);
}

// A group passes its own parent on to its children: In lies under G in the path "Root.G.In", yet
// its parent is Root. Code that walks up through GetParent therefore never meets the group here.
TEST_F(MovieTest, InitializeRecordsParentsAndGroupsAreTransparent)
{
    auto movie = Load("parents.cfg", kTree);
    cGUIQVMovieNode* root = movie->GetRoot();
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(movie->GetNode("Root.A.B")->GetParent(), movie->GetNode("Root.A"));
    cGUIQVMovieNode* group = movie->GetNode("Root.G");
    EXPECT_EQ(group->GetType(), eGUIMovieNode_Group);
    EXPECT_EQ(group->GetFlags(), 5);
    EXPECT_EQ(group->GetParent(), root);
    EXPECT_EQ(movie->GetNode("Root.G.In")->GetParent(), root);
    EXPECT_FALSE(movie->IsLinked());
    // Depth first, file order; nothing shown.
    EXPECT_EQ(Log().front(), "Root.Initialize");
    EXPECT_EQ(Log()[1], "A.Initialize");
    EXPECT_EQ(Log()[2], "B.Initialize");
    EXPECT_FALSE(root->IsShown());
}

// Follows one movie through its life and compares the full order of calls at each step. Group
// nodes write no entries, so G is checked through its shown flag.
TEST_F(MovieTest, ShowProcessHideRunOverTheTree)
{
    auto movie = Load("life.cfg", "Root = { Class = cMovieTestNode\n"
                                  "  P = { Class = cMovieTestNode }\n"
                                  "  G = { Class = cGUIQVGroupNode Q = { Class = cMovieTestNode } } }\n");
    movie->PostInitialize();
    // Drops the Initialize and PostInitialize entries, so that the later comparisons see just the
    // step under test.
    Log().clear();
    movie->Process(0.5f); // not shown: the nodes still run (the screen decides when to process)
    Log().clear();
    movie->Show();
    EXPECT_TRUE(movie->IsShown());
    EXPECT_EQ(Log(), (std::vector<std::string>{"Root.Show", "P.Show", "Q.Show"}));
    EXPECT_TRUE(movie->GetNode("Root.G")->IsShown());
    Log().clear();
    // A node without the processed bit is skipped; validation follows.
    movie->GetNode("Root.P")->SetFlag(eGUIMovieNodeFlag_Processed, false);
    movie->Process(0.25f);
    // Processing runs over the whole tree before validation begins. P lost its processed bit and
    // has no Process entry, but it is still validated, since that pass does not depend on the bit.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Root.Process0.250000", "Q.Process0.250000", "Root.Validate",
                                               "P.Validate", "Q.Validate"}));
    Log().clear();
    movie->Hide();
    EXPECT_FALSE(movie->IsShown());
    EXPECT_FALSE(movie->GetNode("Root.G")->IsShown());
    // The exact reverse of the order of showing: the last sibling goes first and the root last.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Q.Hide", "P.Hide", "Root.Hide"}));
    Log().clear();
    movie->Show();
    // Three entries again, one for each test node: the movie can be shown anew after a hide, and P
    // is shown although it is not processed.
    EXPECT_EQ(Log().size(), 3u);
    Log().clear();
    // Destroying a shown movie hides it first.
    movie.release();
    EXPECT_EQ(Log(), (std::vector<std::string>{"Q.Hide", "P.Hide", "Root.Hide"}));
}

// Hides the tree from the root twice, first with K keeping its own visibility and then without.
TEST_F(MovieTest, VisibilitySkipsNodesThatKeepTheirOwn)
{
    auto movie = Load("vis.cfg", "Root = { Class = cMovieTestNode A = { Class = cMovieTestNode }\n"
                                 "  G = { Class = cGUIQVGroupNode K = { Class = cMovieTestNode } } }\n");
    cGUIQVMovieNode* keeper = movie->GetNode("Root.G.K");
    keeper->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
    movie->GetRoot()->SetVisibility(false);
    EXPECT_FALSE(movie->GetNode("Root.A")->IsVisible());
    // The group's bit stays set, yet the call still passes through it to its children, as the last
    // check on K shows.
    EXPECT_TRUE(movie->GetNode("Root.G")->IsVisible()); // a group keeps its own bit
    EXPECT_TRUE(keeper->IsVisible());
    keeper->SetFlag(eGUIMovieNodeFlag_OwnVisibility, false);
    // Clearing the flag does not change K by itself. The first call passed over it, so a second
    // one is needed to hide it.
    movie->GetRoot()->SetVisibility(false);
    EXPECT_FALSE(keeper->IsVisible());
}

TEST_F(MovieTest, RemoveNodeTakesOnlyTheFirstOccurrence)
{
    auto movie = Load("remove.cfg", "Root = { Class = cMovieTestNode A = { Class = cMovieTestNode }\n"
                                    "  B = { Class = cMovieTestNode } }\n");
    cGUIQVMovieNode* root = movie->GetRoot();
    cGUIQVMovieNode* a = movie->GetNode("Root.A");
    cGUIQVMovieNode* b = movie->GetNode("Root.B");
    // The same pointer may be added twice; the list does not drop duplicates.
    root->AddChild(a); // A twice: A, B, A
    root->RemoveNode(a);
    ASSERT_EQ(root->GetChildCount(), 2);
    // From A, B, A the first A is gone, leaving B, A. Taking the last one would leave A, B, and
    // taking both would leave just B.
    EXPECT_EQ(root->GetChild(0), b);
    EXPECT_EQ(root->GetChild(1), a);
    // A node that was never added, and a null pointer after it, must leave the list as it is.
    cMovieTestNode stranger;
    root->RemoveNode(&stranger);
    root->RemoveNode(nullptr);
    EXPECT_EQ(root->GetChildCount(), 2);
}

// The movie is shown before it is cloned, so the checks prove that the shown state is not carried
// over.
TEST_F(MovieTest, CloneCopiesTheTreeUnshown)
{
    auto movie = Load("clone.cfg", kTree);
    movie->Show();
    Qv::SharedPointer<cGUIQVMovie> clone(movie->Clone());
    ASSERT_TRUE(clone->IsLoaded());
    EXPECT_NE(clone->GetRoot(), movie->GetRoot());
    EXPECT_FALSE(clone->IsShown());
    EXPECT_FALSE(clone->GetRoot()->IsShown());
    // The clone gets its own nodes but works on the same scene and graphics library, which must
    // therefore outlive both movies.
    EXPECT_EQ(clone->GetScene(), movie->GetScene());
    EXPECT_EQ(clone->GetGraphicsLib(), movie->GetGraphicsLib());
    EXPECT_EQ(static_cast<cMovieTestNode*>(clone->GetRoot())->m_Value, 7);
    cGUIQVMovieNode* b = clone->GetNode("Root.A.B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<cMovieTestNode*>(b)->m_Value, 1);
    // The parent has to be the A of the clone. A link back to the original tree would dangle once
    // the first movie is gone.
    EXPECT_EQ(b->GetParent(), clone->GetNode("Root.A"));
    // The group's children keep the group's parent.
    EXPECT_EQ(clone->GetNode("Root.G")->GetParent(), clone->GetRoot());
    EXPECT_EQ(clone->GetNode("Root.G.In")->GetParent(), clone->GetRoot());
    EXPECT_NE(clone->GetNode("Root.Z.C"), nullptr);
}

// L takes its class and its value 9 from the template Leaf, but its name from its own key, so
// "Root.L" finds it.
TEST_F(MovieTest, ChildrenFromTemplatesKeepTheirNames)
{
    auto movie = Load("templ.cfg", "Templates = { Leaf = { Class = cMovieTestNode Value = 9 } }\n"
                                   "Root = { Class = cMovieTestNode L = { Template = Leaf } }\n");
    cGUIQVMovieNode* leaf = movie->GetNode("Root.L");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(static_cast<cMovieTestNode*>(leaf)->m_Value, 9);
}

// A data node hands its struct to the code that reads it instead of building nodes from it.
TEST_F(MovieTest, DataNodeKeepsItsStructWhole)
{
    auto movie = Load("data.cfg", "Root = { Class = cMovieTestNode\n"
                                  "  Data = { Class = cGUIQVDataNode Speed = 3 Inner = { Class = cMovieTestNode } "
                                  "Names = [ a b ] } }\n");
    cGUIQVMovieNode* node = movie->GetNode("Root.Data");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetType(), eGUIMovieNode_Data);
    // Compared as a whole: visible is the one bit set, so a data node is not marked for
    // processing.
    EXPECT_EQ(node->GetFlags(), eGUIMovieNodeFlag_Visible);
    auto* data = static_cast<cGUIQVDataNode*>(node);
    // Not interpreted: the inner struct made no child, every key is kept.
    EXPECT_EQ(data->GetChildCount(), 0);
    ASSERT_NE(data->GetData(), nullptr);
    EXPECT_EQ(Str(data->GetData()->findValue("Class")), "cGUIQVDataNode");
    EXPECT_EQ(Str(data->GetData()->findValue("Speed")), "3");
    EXPECT_NE(data->GetData()->findConfigValue("Inner"), nullptr);
    EXPECT_NE(data->GetData()->findConfigValue("Names"), nullptr);
    movie->Show();
    EXPECT_TRUE(data->IsShown());
    movie->Hide();
    EXPECT_FALSE(data->IsShown());
    // A clone holds its own copy.
    Qv::SharedPointer<cGUIQVMovie> clone(movie->Clone());
    auto* copy = static_cast<cGUIQVDataNode*>(clone->GetNode("Root.Data"));
    ASSERT_NE(copy, nullptr);
    // Different pointers with equal contents: the clone's data does not depend on the original
    // movie staying alive.
    EXPECT_NE(copy->GetData(), data->GetData());
    EXPECT_TRUE(copy->m_Value == data->m_Value);
}

// The broken movies: what each one is, and the words its stop names.
struct BrokenMovie {
    // The file name is also part of the expected messages, so each row needs a name of its own.
    const char* file;
    // Null means that no file is written, for the case of a missing movie.
    const char* text;
    // A regular expression that EXPECT_DEATH searches for in the error output of the stopped
    // process, which is why some rows contain ".*".
    const char* stop;
};
// Shared by the two tests below: the same movies must stop the program as bundled content and
// merely stay unloaded as outside content.
const BrokenMovie kBroken[] = {
    {"noroot.cfg", "Top = { Class = cMovieTestNode }\n", "noroot.cfg has no node Root"},
    {"notnode.cfg", "Root = { Class = cMovieTestOther }\n", "notnode.cfg: node Root is of a class that is no movie"},
    {"unknown.cfg", "Root = { Class = cMovieTestNode Kid = { Class = cNoSuchNode } }\n",
     "the object Kid names the unknown class cNoSuchNode"},
    {"other.cfg", "Root = { Class = cMovieTestNode Kid = { Class = cMovieTestOther } }\n",
     "other.cfg: node Root names a child of a class that is no movie node cMovieTestOther"},
    {"space.cfg", "Root = { Class = cMovieTestNode Kid = { Class = cMovieTestNode Needs = Hinge } }\n",
     "space.cfg: node Kid names the missing space Hinge"},
    {"template.cfg",
     "Templates = { T = { Class = cGUIQVDataNode } }\nRoot = { Class = cMovieTestNode D = { Template = T } }\n",
     "template.cfg: node .* names a data node that is no named struct of the file"},
    {"missing.cfg", nullptr, "cannot load the configuration .*missing.cfg"},
    // An alignment the text layout refuses for its axis.
    {"halign.cfg", "Root = { Class = cMovieTestNode T = { Class = cGUIQVStaticTextNode HAlign = 1 } }\n",
     "halign.cfg: node T names the horizontal alignment 1"},
    {"valign.cfg", "Root = { Class = cMovieTestNode T = { Class = cGUIQVDynamicTextNode VAlign = 5 } }\n",
     "valign.cfg: node T names the vertical alignment 5"},
};

TEST_F(MovieTest, BrokenBundledMoviesStopNamingMovieNodeAndName)
{
    for (const BrokenMovie& broken : kBroken) {
        // Written here: a death test's child has a temporary folder of its own.
        if (broken.text)
            guitest::writeTempFile(broken.file, broken.text);
        EXPECT_DEATH(Load(broken.file, ""), broken.stop) << broken.file;
    }
    // No file is written for this name. The expected message is about the length of the path, so
    // that check has to come before the attempt to load.
    const std::string longName(130, 'x');
    EXPECT_DEATH(Load(longName, ""), "the path is too long");
}

TEST_F(MovieTest, BrokenOutsideMoviesAreLeftUnloadedWithOneLine)
{
    for (const BrokenMovie& broken : kBroken) {
        // Made anew for each movie, so the count of one error belongs to this movie alone.
        GuiLogCapture capture;
        // A std::string must not be built from a null pointer, so a missing text becomes an empty
        // one, for which Load writes no file.
        Qv::SharedPointer<cGUIQVMovie> movie = Load(broken.file, broken.text ? broken.text : "", true);
        EXPECT_FALSE(movie->IsLoaded()) << broken.file;
        EXPECT_EQ(capture.m_Errors.size(), 1u) << broken.file;
        // The check above does not end the test when it fails, so the first line is read only if
        // there is one.
        if (!capture.m_Errors.empty()) {
            EXPECT_NE(capture.m_Errors[0].find(broken.file), std::string::npos) << capture.m_Errors[0];
        }
        // An unloaded movie shows, processes, hides and finds nothing.
        movie->PostInitialize();
        movie->Show();
        movie->Process(0.1f);
        movie->Hide();
        EXPECT_EQ(movie->GetNode("Root"), nullptr);
    }
    GuiLogCapture capture;
    // This time the text is a sound movie, so it is the name of 130 characters that keeps it from
    // loading.
    auto movie = Load(std::string(130, 'x'), "Root = { Class = cMovieTestNode }\n", true);
    EXPECT_FALSE(movie->IsLoaded());
    EXPECT_EQ(capture.m_Errors.size(), 1u);
    // A sound movie read as outside content loads.
    auto good = Load("good.cfg", kTree, true);
    EXPECT_TRUE(good->IsLoaded());
}

} // namespace
