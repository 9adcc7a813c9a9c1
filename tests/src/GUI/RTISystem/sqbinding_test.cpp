// The script binding: snippets run with a program object as `this`, reading
// and writing reflected properties and calling reflected functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "rti_test_classes.h"

namespace {

// Runs snippets against real C++ objects and then checks the C++ members, so a binding error shows
// as a wrong field or a wrong return value. SetUp links the holder to the screen and the button,
// then wraps the holder and the screen as script references; Run and RunBool compile a snippet and
// run it with one of these as its `this`. TearDown compares the VM's stack height with the one
// SetUp recorded, so each test must pop whatever it pushes itself.
class SqBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This comes first because the lines below already use the VM. The stack height is taken
        // before the references are created, so a slot left behind by their creation also fails
        // TearDown.
        RtiTestEnsureReady();
        m_Top = sq_gettop(gSQVM.GetVM());
        m_Screen.m_Title = "Main";
        // Snippets run on the holder reach these two pointers as Interface and Button.
        m_Holder.m_Interface = &m_Screen;
        m_Holder.m_Button = &m_Button;
        m_HolderRef = gSQVM.CreateObjectRef(cObjectPtr(&m_Holder, &cRtiTestHolder::s_ClassRTI));
        m_ScreenRef = gSQVM.CreateObjectRef(cObjectPtr(&m_Screen, &cRtiTestScreen::s_ClassRTI));
        // A fatal failure in SetUp skips the test body. Without it the snippets would run on a
        // null reference, which means the root table instead of the holder.
        ASSERT_FALSE(m_HolderRef.IsNull());
        ASSERT_FALSE(m_ScreenRef.IsNull());
    }
    void TearDown() override { EXPECT_EQ(sq_gettop(gSQVM.GetVM()), m_Top) << "the VM stack changed"; }

    // Compiles and runs a snippet; false when it does not compile or fails.
    bool Run(const char* text, const cSQRef& self)
    {
        cSQScript script;
        // The short circuit keeps a script that did not compile from being run, so false covers
        // both failures. The script is a local, so nothing compiled is kept between calls.
        return script.Create(text) && script.Run(self);
    }
    bool RunBool(const char* text, const cSQRef& self, bool& result)
    {
        cSQScript script;
        // The result is written only by a successful run; callers must set it beforehand if they
        // read it after a failure.
        return script.Create(text) && script.Run<bool>(self, result);
    }

    // The references are declared after the objects they point to. Members are destroyed in
    // reverse order, so the references go before the objects do.
    cRtiTestScreen m_Screen;
    cRtiTestButton m_Button;
    cRtiTestHolder m_Holder;
    cSQRef m_HolderRef;
    cSQRef m_ScreenRef;
    int m_Top = 0;
};

} // namespace

TEST_F(SqBindingTest, SnippetCallsFunctionsOfTheHoldersObjects)
{
    EXPECT_TRUE(Run("Interface.NavToScreen(\"Shop\", 2); Button.SetCaption(\"KEY\");", m_HolderRef));
    EXPECT_EQ(RtiTestText(m_Screen.m_NavScreen), "Shop");
    EXPECT_EQ(m_Screen.m_NavMode, 2);
    EXPECT_EQ(m_Screen.m_NavCalls, 1);
    EXPECT_EQ(RtiTestText(m_Button.m_Caption), "KEY");
    EXPECT_EQ(m_Button.m_CaptionCalls, 1);
}

TEST_F(SqBindingTest, RunBoolTakesOnlyTheBooleanTrue)
{
    // One compiled script is run twice with a change of m_Free in between, which shows that the
    // function is called on the live object at each run.
    cSQScript isFree;
    ASSERT_TRUE(isFree.Create("return Interface.IsFree();"));
    bool result = false;
    m_Screen.m_Free = true;
    EXPECT_TRUE(isFree.Run<bool>(m_HolderRef, result));
    EXPECT_TRUE(result);
    m_Screen.m_Free = false;
    EXPECT_TRUE(isFree.Run<bool>(m_HolderRef, result));
    EXPECT_FALSE(result);

    struct Case {
        const char* text;
        bool expected;
    };
    // The run succeeds in all these cases; only the value differs. The integer 1, the text "true"
    // and a missing return value all give false, because nothing is converted to a bool.
    // IsOwnButton gives false here since the screen's m_Button is still null.
    const Case cases[] = {
        {"return 1;", false},
        {"return \"true\";", false},
        {"return;", false},
        {"", false},
        {"return true;", true},
        {"return Interface.Sum3(1, 2, 3) == 6;", true},
        {"return Interface.GetTitle() == \"Main\";", true},
        {"return Interface.IsOwnButton(Button);", false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite value makes a run that never writes its output fail the
        // comparison.
        result = !c.expected;
        EXPECT_TRUE(RunBool(c.text, m_HolderRef, result)) << c.text;
        EXPECT_EQ(result, c.expected) << c.text;
    }
    m_Screen.m_Button = &m_Button;
    EXPECT_TRUE(RunBool("return Interface.IsOwnButton(Button);", m_HolderRef, result));
    EXPECT_TRUE(result);

    // A failing run leaves the output alone.
    result = true;
    EXPECT_FALSE(RunBool("return Interface.NoSuchThing;", m_HolderRef, result));
    EXPECT_TRUE(result);
}

TEST_F(SqBindingTest, WrongArgumentCountFailsAndChangesNothing)
{
    EXPECT_FALSE(Run("Interface.NavToScreen(\"x\");", m_HolderRef));
    EXPECT_FALSE(Run("Interface.NavToScreen(\"x\", 1, 2);", m_HolderRef));
    EXPECT_FALSE(Run("Interface.Sum3(1, 2);", m_HolderRef));
    EXPECT_FALSE(Run("Button.SetCaption();", m_HolderRef));
    // The call counters start at 0 and m_NavMode at -1, so a call made with missing or surplus
    // arguments would show here.
    EXPECT_EQ(m_Screen.m_NavCalls, 0);
    EXPECT_EQ(m_Screen.m_NavMode, -1);
    EXPECT_EQ(m_Button.m_CaptionCalls, 0);
}

TEST_F(SqBindingTest, SixtyFourBitValuesReachScriptsAsTheirLow32Bits)
{
    // The value is 4294967301, or 1 in the high half and 5 in the low half. Scripts see 5, and
    // reading it leaves the member whole.
    m_Screen.m_Big = (1LL << 32) + 5;
    bool result = false;
    EXPECT_TRUE(RunBool("return Interface.Big == 5;", m_HolderRef, result));
    EXPECT_TRUE(result);
    EXPECT_TRUE(Run("Interface.Count = Interface.Big;", m_HolderRef));
    EXPECT_EQ(m_Screen.m_Count, 5);
    EXPECT_EQ(m_Screen.m_Big, (1LL << 32) + 5);
}

TEST_F(SqBindingTest, PropertiesAreReadAndWrittenThroughThis)
{
    // The statements run in order, so Count is already 42 when the title is joined to "T42". Level
    // goes through SetLevel, which stores 3 * 10 = 30, and Scale uses 0.25 because a float holds
    // it exactly.
    m_Screen.m_Count = 41;
    EXPECT_TRUE(Run("Count = Count + 1; Scale = 0.25; Title = \"T\" + Count; Flag = true; Tiny = 300; Level = 3;",
                    m_ScreenRef));
    EXPECT_EQ(m_Screen.m_Count, 42);
    EXPECT_EQ(m_Screen.m_Scale, 0.25f);
    EXPECT_EQ(RtiTestText(m_Screen.m_Title), "T42");
    EXPECT_TRUE(m_Screen.m_TitleSetByScreen); // the screen's own "Title" property
    EXPECT_TRUE(m_Screen.m_Flag);
    // 300 - 256 = 44.
    EXPECT_EQ(m_Screen.m_Tiny, 44); // 300 narrowed to a signed char
    EXPECT_EQ(m_Screen.m_Level, 30);
    bool result = false;
    EXPECT_TRUE(RunBool("return Level == 30 && Flag && Scale < 0.5;", m_ScreenRef, result));
    EXPECT_TRUE(result);

    // A text written into a view property outlives the script's string.
    EXPECT_TRUE(Run("Label = \"lab\" + \"el\" + Count;", m_ScreenRef));
    // The second run reads the label after the script that built it is gone, then assigns a text
    // made from the label itself: "label42" becomes "label42!".
    EXPECT_TRUE(Run("Label = Label + \"!\"; Title = \"other\";", m_ScreenRef));
    EXPECT_EQ(RtiTestText(m_Screen.m_Label), "label42!");
}

TEST_F(SqBindingTest, InheritedMembersWorkOnAnObjectWithTheParentAtAnOffset)
{
    m_Button.m_Title = "b";
    bool result = false;
    // Show, Visible and Title belong to the widget part, which lies behind the padding base. A
    // call or write with an unadjusted pointer would miss the fields checked below.
    EXPECT_TRUE(RunBool("Button.Show(); Button.Visible = true; return Button.Title == \"b\";", m_HolderRef, result));
    EXPECT_TRUE(result);
    EXPECT_EQ(m_Button.m_Shows, 1);
    EXPECT_TRUE(m_Button.m_Visible);
    // OnClick comes from the other interface base and returns the incremented counter, so the
    // first click gives 1.
    EXPECT_TRUE(RunBool("return Button.OnClick() == 1;", m_HolderRef, result));
    EXPECT_TRUE(result);
}

TEST_F(SqBindingTest, UntypedObjectPropertiesReachScriptsAsTheirObjects)
{
    // The property's type names no class; the descriptor stored beside the pointer is what lets
    // the script find Caption.
    m_Holder.m_Any = cObjectPtr(&m_Button, &cRtiTestButton::s_ClassRTI);
    m_Button.m_Caption = "any";
    bool result = false;
    EXPECT_TRUE(RunBool("return Any.Caption == \"any\";", m_HolderRef, result));
    EXPECT_TRUE(result);
    m_Holder.m_Any = cObjectPtr();
    EXPECT_TRUE(RunBool("return Any == null;", m_HolderRef, result));
    EXPECT_TRUE(result);
}

TEST_F(SqBindingTest, MisuseIsAScriptError)
{
    // A value other than the default, so that a failed assignment that still wrote something would
    // be noticed.
    m_Screen.m_Count = 7;
    const char* failing[] = {
        "Interface.Count = Button;",             // the "_set" mask takes no objects
        "return Interface._get(\"NavToScreen\");", // reading a function as a value
        "return Interface.NoSuchProperty;",
        "Interface.NoSuchProperty = 1;",
        "return Button.Tooltip;", // a setter-only property cannot be read
        "Interface.Undefined();",
    };
    for (const char* text : failing)
        EXPECT_FALSE(Run(text, m_HolderRef)) << text;
    EXPECT_EQ(m_Screen.m_Count, 7);
    EXPECT_EQ(m_Screen.m_NavCalls, 0);

    EXPECT_TRUE(Run("Button.Tooltip = \"tip\";", m_HolderRef));
    EXPECT_EQ(RtiTestText(m_Button.m_Tooltip), "tip");
}

TEST_F(SqBindingTest, SyntaxErrorGivesAnEmptyScriptThatDoesNothing)
{
    cSQScript script;
    EXPECT_FALSE(script.Create("return (;"));
    EXPECT_TRUE(script.IsNull());
    // A null script reports failure from both forms of Run, and the bool form leaves its output as
    // it was.
    EXPECT_FALSE(script.Run(m_HolderRef));
    bool result = true;
    EXPECT_FALSE(script.Run<bool>(m_HolderRef, result));
    EXPECT_TRUE(result);
}

TEST_F(SqBindingTest, NullReferenceRunsWithTheRootTable)
{
    bool result = false;
    // With no object as `this`, names are looked up in the root table, where the reflected class
    // is found under its own name.
    EXPECT_TRUE(RunBool("return cRtiTestScreen != null;", cSQRef(), result));
    EXPECT_TRUE(result);
    // The root table is read-only for scripts.
    EXPECT_FALSE(Run("cRtiTestScreen = 1;", cSQRef()));
}

TEST_F(SqBindingTest, StackStaysAsItWasAfterManyRuns)
{
    cSQScript good;
    cSQScript bad;
    cSQScript value;
    ASSERT_TRUE(good.Create("Interface.Count = Interface.Count + 1;"));
    ASSERT_TRUE(bad.Create("Interface.NavToScreen(1);"));
    ASSERT_TRUE(value.Create("return Interface.Count > 0;"));
    bool result = false;
    // One slot lost per run would add up to 1000 by TearDown. The failing script passes one
    // argument where two are needed, so the error path is covered as often as the normal one.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_TRUE(good.Run(m_HolderRef));
        EXPECT_FALSE(bad.Run(m_HolderRef));
        EXPECT_TRUE(value.Run<bool>(m_HolderRef, result));
        EXPECT_FALSE(bad.Run<bool>(m_HolderRef, result));
    }
    EXPECT_EQ(m_Screen.m_Count, 1000);
    // Still the value of the last good run, as the failing run after it does not touch the output.
    EXPECT_TRUE(result);
}

TEST_F(SqBindingTest, PopHelpersGiveDefaultsForMissingOrOtherValues)
{
    SQVM* vm = gSQVM.GetVM();
    sq_pushstring(vm, "text", -1);
    sq_pushinteger(vm, 12);
    sq_pushfloat(vm, 2.5f);
    sq_pushbool(vm, SQTrue);
    // One past the top stands for an argument that was not passed. Counted from the top, the slots
    // are -1 for true, -2 for 2.5, -3 for 12 and -4 for the text.
    const int above = sq_gettop(vm) + 1;
    EXPECT_EQ(PopIntFromSQStack(vm, above), 0);
    EXPECT_EQ(PopFloatFromSQStack(vm, above), 0.0f);
    EXPECT_FALSE(PopBoolFromSQStack(vm, above));
    EXPECT_TRUE(PopStringFromSQStack(vm, above).isEmpty());
    EXPECT_TRUE(PopObjectFromSQStack(vm, above).IsNull());

    EXPECT_EQ(PopFloatFromSQStack(vm, -4), 0.0f); // a string
    EXPECT_EQ(PopIntFromSQStack(vm, -4), 0);
    EXPECT_EQ(RtiTestText(PopStringFromSQStack(vm, -4)), "text");
    EXPECT_EQ(PopIntFromSQStack(vm, -3), 12);
    EXPECT_EQ(PopFloatFromSQStack(vm, -3), 12.0f);
    EXPECT_FALSE(PopBoolFromSQStack(vm, -3)); // an integer is no bool
    // Numbers convert both ways: 2.5 is cut to 2, and the integer 12 above reads as 12.0.
    EXPECT_EQ(PopIntFromSQStack(vm, -2), 2);
    EXPECT_EQ(PopFloatFromSQStack(vm, -2), 2.5f);
    EXPECT_TRUE(PopBoolFromSQStack(vm, -1));
    EXPECT_TRUE(PopObjectFromSQStack(vm, -1).IsNull());
    // Despite their names the helpers only read their slot, so the four values are still there and
    // must be removed here.
    sq_pop(vm, 4);

    m_HolderRef.Push();
    const cObjectPtr holder = PopObjectFromSQStack(vm, -1);
    EXPECT_EQ(holder.m_Object, &m_Holder);
    EXPECT_EQ(holder.m_Class, &cRtiTestHolder::s_ClassRTI);
    sq_poptop(vm);

    // 64-bit pushes keep the low 32 bits.
    EXPECT_EQ(PushToSQStack(vm, (1LL << 32) + 7), 1);
    EXPECT_EQ(PopIntFromSQStack(vm, -1), 7);
    sq_poptop(vm);
}

TEST_F(SqBindingTest, ObjectReferences)
{
    // A null object is the script null; an abstract class has no script class.
    EXPECT_TRUE(gSQVM.CreateObjectRef(cObjectPtr()).IsNull());
    cRtiTestButton button;
    // The cast moves the address to the interface part of the button, matching the descriptor
    // passed with it.
    const cObjectPtr clickable(static_cast<cRtiTestClickable*>(&button), &cRtiTestClickable::s_ClassRTI);
    EXPECT_TRUE(gSQVM.CreateObjectRef(clickable).IsNull());

    // Pushing through a parent pointer finds the whole object and its class.
    SQVM* vm = gSQVM.GetVM();
    // This pointer differs from the button's address because the padding base comes first, so the
    // comparison with &button below proves that the push went back to the start of the object.
    cRtiTestWidget* widget = &button;
    EXPECT_EQ(PushObjectToSQStack(vm, widget), 1);
    const cObjectPtr pushed = PopObjectFromSQStack(vm, -1);
    EXPECT_EQ(pushed.m_Object, &button);
    EXPECT_EQ(pushed.m_Class, &cRtiTestButton::s_ClassRTI);
    sq_poptop(vm);

    // References share the object; copies keep it alive.
    cSQRef copy = m_ScreenRef;
    cSQRef assigned;
    assigned = copy;
    // Releasing one copy empties that copy alone; the assigned one still reaches the screen.
    copy.Release();
    EXPECT_TRUE(copy.IsNull());
    EXPECT_FALSE(assigned.IsNull());
    EXPECT_TRUE(Run("Count = 3;", assigned));
    EXPECT_EQ(m_Screen.m_Count, 3);
    assigned = cSQRef();
    EXPECT_TRUE(assigned.IsNull());
}

TEST_F(SqBindingTest, UnsupportedScriptAccessIsAScriptErrorNamingPropertyAndClass)
{
    // Known contents, so that the checks after the loop can tell whether a refused access changed
    // them.
    m_Screen.m_Big = 5;
    m_Screen.m_Wide.set("w", 1);
    m_Screen.m_Numbers.add(4);
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"Interface.Big = 1;", "cannot write the property 'Big' of class 'cRtiTestScreen'"},
        {"Interface.Wide = \"x\";", "cannot write the property 'Wide' of class 'cRtiTestScreen'"},
        {"return Interface.Wide;", "cannot read the property 'Wide' of class 'cRtiTestScreen'"},
        {"Interface.WideText();", "UCS-2 texts are not passed to scripts"},
        {"Interface.Button = 1;", "cannot write the property 'Button' of class 'cRtiTestScreen'"},
        {"Interface.NavToScreen = 1;", "cannot write the property 'NavToScreen' of class 'cRtiTestScreen'"},
        {"Interface.Numbers = 1;", "cannot write the property 'Numbers' of class 'cRtiTestScreen'"},
        {"return Interface.Numbers;", "cannot read the property 'Numbers' of class 'cRtiTestScreen'"},
    };
    SQVM* vm = gSQVM.GetVM();
    for (const Case& c : cases) {
        EXPECT_FALSE(Run(c.text, m_HolderRef)) << c.text;
        // This pushes the error text, which has to be popped again to keep the stack level.
        sq_getlasterror(vm);
        // The text is copied before the pop, since the characters belong to the VM's string.
        // Reading the slot twice is fine because the helper does not remove it.
        const std::string error(PopStringFromSQStack(vm, -1).chars(), PopStringFromSQStack(vm, -1).length());
        sq_poptop(vm);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
    // Nothing changed, and the binding goes on working.
    EXPECT_EQ(m_Screen.m_Big, 5);
    EXPECT_EQ(m_Screen.m_Wide.length(), 1);
    EXPECT_EQ(m_Screen.m_Numbers.getCount(), 1);
    EXPECT_EQ(m_Screen.m_NavCalls, 0);
    EXPECT_TRUE(Run("Interface.Count = 4;", m_HolderRef));
    EXPECT_EQ(m_Screen.m_Count, 4);
}
