// Run-time class information: the registry, instance tests over the ancestry,
// property and interface replacement, and objects whose reflected parts sit
// at non-zero offsets.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "rti_test_classes.h"

namespace {

class RtiClassTest : public ::testing::Test {
protected:
    void SetUp() override { RtiTestEnsureReady(); }
};

} // namespace

TEST_F(RtiClassTest, RegistryFindsClassesByExactName)
{
    cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    EXPECT_TRUE(registry->IsInitialized());
    EXPECT_EQ(registry->GetClass("cRtiTestScreen"), &cRtiTestScreen::s_ClassRTI);
    EXPECT_EQ(registry->GetClass("cRtiTestButton"), &cRtiTestButton::s_ClassRTI);
    EXPECT_EQ(registry->GetClass("crtitestscreen"), nullptr);
    EXPECT_EQ(registry->GetClass("cRtiTestScreen "), nullptr);
    EXPECT_EQ(registry->GetClass("NoSuchClass"), nullptr);
    const cClassRTIBase& screen = cRtiTestScreen::s_ClassRTI;
    EXPECT_EQ(registry->GetClassAt(screen.GetRegistryIndex()), &screen);
    EXPECT_TRUE(screen.IsInitialized());
    EXPECT_FALSE(screen.GetScriptClass().IsNull());
}

TEST_F(RtiClassTest, StaticDescriptorsTakeConsecutiveIndexesInDefinitionOrder)
{
    EXPECT_EQ(cRtiTestOrderB::s_ClassRTI.GetRegistryIndex(), cRtiTestOrderA::s_ClassRTI.GetRegistryIndex() + 1);
}

TEST_F(RtiClassTest, TheRegistryGrowsPastHundredsOfClasses)
{
    // The application registers several hundred classes. The descriptors
    // live as long as the program, as static ones do.
    cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    const int before = registry->GetCount();
    static std::vector<cClassRTIBase*>& added = *new std::vector<cClassRTIBase*>();
    const size_t first = added.size();
    for (int i = 0; i < 1200; ++i)
        added.push_back(new tAbstractClassRTI("cRtiTestGrowth"));
    EXPECT_EQ(registry->GetCount(), before + 1200);
    for (int i = 0; i < 1200; ++i) {
        ASSERT_EQ(added[first + i]->GetRegistryIndex(), before + i);
        ASSERT_EQ(registry->GetClassAt(before + i), added[first + i]);
    }
    // Those registered before keep their places.
    const cClassRTIBase& screen = cRtiTestScreen::s_ClassRTI;
    EXPECT_EQ(registry->GetClassAt(screen.GetRegistryIndex()), &screen);
    EXPECT_EQ(registry->GetClass("cRtiTestGrowth"), added.front());
}

TEST(RtiClassDeathTest, RegistryStopsOnlyWhenIndexesRunOut)
{
    // Indexes are 16 bits and 0xFFFF means "not registered".
    EXPECT_DEATH(
        {
            for (int i = 0; i <= cClassRTIRegistry::MaxClasses; ++i)
                new tAbstractClassRTI("cRtiTestFiller");
        },
        "registry is full");
}

TEST_F(RtiClassTest, InstanceTestFollowsTheWholeAncestry)
{
    const cClassRTIBase& fancy = cRtiTestFancyButton::s_ClassRTI;
    EXPECT_TRUE(fancy.IsInstanceOf(&cRtiTestFancyButton::s_ClassRTI));
    EXPECT_TRUE(fancy.IsInstanceOf(&cRtiTestButton::s_ClassRTI));
    EXPECT_TRUE(fancy.IsInstanceOf(&cRtiTestWidget::s_ClassRTI));
    EXPECT_FALSE(fancy.IsInstanceOf(&cRtiTestScreen::s_ClassRTI));
    EXPECT_FALSE(fancy.IsInstanceOf(&cRtiTestClickable::s_ClassRTI)); // an interface, not a parent
    EXPECT_FALSE(cRtiTestScreen::s_ClassRTI.IsInstanceOf(&cRtiTestButton::s_ClassRTI));
    EXPECT_FALSE(cRtiTestWidget::s_ClassRTI.IsInstanceOf(&cRtiTestScreen::s_ClassRTI));
    EXPECT_TRUE(cRtiTestOrderA::s_ClassRTI.IsInstanceOf(&cRtiTestOrderA::s_ClassRTI));
    EXPECT_FALSE(cRtiTestOrderA::s_ClassRTI.IsInstanceOf(&cRtiTestOrderB::s_ClassRTI));
}

TEST_F(RtiClassTest, ChildPropertyWithReplaceFlagTakesTheInheritedPlace)
{
    const cClassRTIBase& screen = cRtiTestScreen::s_ClassRTI;
    int titles = 0;
    for (Qv::s32 i = 0; i < screen.GetPropertyCount(); ++i)
        titles += screen.GetPropertyAt(i)->GetName() == "Title" ? 1 : 0;
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(screen.FindProperty("Title"), 0); // the inherited property's place
    EXPECT_NE((dynamic_cast<tManualRTIProperty<cRtiTestScreen, const Qv::String&>*>(screen.GetProperty("Title"))),
              nullptr);
    // The widget and the button keep the plain member property.
    EXPECT_NE((dynamic_cast<tSimpleRTIProperty<void*, Qv::String>*>(cRtiTestButton::s_ClassRTI.GetProperty("Title"))),
              nullptr);
    EXPECT_EQ(screen.GetProperty("title"), nullptr);

    // Without the flag an equal name is appended, and the first one is found.
    tClassRTI& holder = cRtiTestHolder::s_ClassRTI;
    const Qv::s32 before = holder.GetPropertyCount();
    cRTIProperty* extra = new tSimpleRTIProperty<void*, int>("Interface", 0);
    holder.AddProperty(extra);
    EXPECT_EQ(holder.GetPropertyCount(), before + 1);
    EXPECT_NE(holder.GetProperty("Interface"), extra);
    holder.m_Properties.removeAt(holder.GetPropertyCount() - 1);
    delete extra;
}

TEST_F(RtiClassTest, ChildInterfaceDefinitionReplacesTheInheritedOne)
{
    const cClassRTIBase& fancy = cRtiTestFancyButton::s_ClassRTI;
    ASSERT_EQ(fancy.m_Interfaces.getCount(), 1);
    EXPECT_NE(fancy.m_Interfaces[0]->m_Cast, (&RTICastToInterface<cRtiTestButton, cRtiTestClickable>));
    ASSERT_EQ(cRtiTestButton::s_ClassRTI.m_Interfaces.getCount(), 1);

    cRtiTestFancyButton button;
    const cObjectPtr object(&button, &cRtiTestFancyButton::s_ClassRTI);
    const cObjectPtr clickable = object.GetInterface(&cRtiTestClickable::s_ClassRTI);
    EXPECT_EQ(clickable.m_Object, static_cast<cRtiTestClickable*>(&button));
    EXPECT_EQ(clickable.m_Class, &cRtiTestClickable::s_ClassRTI);
    EXPECT_TRUE(object.GetInterface(&cRtiTestScreen::s_ClassRTI).IsNull());
}

TEST_F(RtiClassTest, ObjectsAreCreatedAndDestroyedByClassName)
{
    cClassRTIBase* classRTI = cClassRTIRegistry::GetInstance()->GetClass("cRtiTestButton");
    ASSERT_NE(classRTI, nullptr);
    cObjectPtr object = classRTI->CreateObject();
    ASSERT_FALSE(object.IsNull());
    EXPECT_EQ(object.m_Class, classRTI);
    EXPECT_EQ(static_cast<cRtiTestButton*>(object.m_Object)->GetClass(), classRTI);
    object.Delete();
    EXPECT_TRUE(object.IsNull());
    EXPECT_EQ(object.m_Class, nullptr);
    object.Delete(); // nothing left to delete
}

// The button's reflected widget part and its interface lie behind a plain
// polymorphic base: inherited properties and casts must land on them.
TEST_F(RtiClassTest, InheritedPartsAtNonZeroOffsetsAreAddressed)
{
    cRtiTestButton button;
    const cObjectPtr object(&button, &cRtiTestButton::s_ClassRTI);
    ASSERT_NE(static_cast<void*>(static_cast<cRtiTestWidget*>(&button)), static_cast<void*>(&button));

    auto* title = dynamic_cast<tRTIPropertyBase<Qv::String>*>(object.GetProperty("Title"));
    ASSERT_NE(title, nullptr);
    title->SetProperty(object, Qv::String("through the widget"));
    EXPECT_EQ(RtiTestText(button.m_Title), "through the widget");
    auto* visible = dynamic_cast<tRTIPropertyBase<bool>*>(object.GetProperty("Visible"));
    ASSERT_NE(visible, nullptr);
    visible->SetProperty(object, true);
    EXPECT_TRUE(button.m_Visible);
    EXPECT_EQ(button.m_Pad[0], 1); // the plain base is untouched
    EXPECT_EQ(button.m_Pad[2], 3);

    EXPECT_EQ(object.Cast<cRtiTestWidget>(), static_cast<cRtiTestWidget*>(&button));
    EXPECT_EQ(object.Cast<cRtiTestButton>(), &button);
    EXPECT_EQ(object.Cast<cRtiTestClickable>(), static_cast<cRtiTestClickable*>(&button));
    EXPECT_EQ(object.Cast<cRtiTestScreen>(), nullptr);
    EXPECT_EQ(object.Cast<cRtiTestClickable>()->OnClick(), 1);
}

// Member places are computed from the class layout, without touching the
// probe: each registered property must address the same bytes of a real
// object as the member itself, through every base and into arrays.
TEST_F(RtiClassTest, RegisteredPlacesAreThoseOfTheRealMembers)
{
    cRtiTestSwatch swatch;
    cRtiTestScreen screen;
    const cObjectPtr swatchObject(&swatch, &cRtiTestSwatch::s_ClassRTI);
    const cObjectPtr screenObject(&screen, &cRtiTestScreen::s_ClassRTI);
    cRtiTestWidget* swatchWidget = &swatch;
    cRtiTestButton* swatchButton = &swatch;
    const struct {
        const cObjectPtr* object;
        const char* name;
        const void* place;
    } cases[] = {
        {&swatchObject, "Title", &swatch.m_Title}, // the widget, behind the plain base
        {&swatchObject, "Visible", &swatch.m_Visible},
        {&swatchObject, "Show", swatchWidget}, // a function: the declaring part
        {&swatchObject, "Caption", &swatch.m_Caption}, // the button
        {&swatchObject, "Peer", &swatch.m_Peer},
        {&swatchObject, "Tooltip", swatchButton},
        {&swatchObject, "Depth", &swatch.m_Depth}, // its own
        {&swatchObject, "Colour1", &swatch.m_Colours[0]}, // array elements
        {&swatchObject, "Colour2", &swatch.m_Colours[1]},
        {&swatchObject, "Colour3", &swatch.m_Colours[2]},
        {&screenObject, "Count", &screen.m_Count},
        {&screenObject, "Tiny", &screen.m_Tiny},
        {&screenObject, "Numbers", &screen.m_Numbers},
        {&screenObject, "Clickables", &screen.m_Clickables},
        {&screenObject, "Visible", &screen.m_Visible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cRTIProperty* property = c.object->GetProperty(c.name);
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->GetAddress(*c.object), c.place);
        EXPECT_EQ(property->m_Offset, static_cast<const char*>(c.place) - static_cast<const char*>(c.object->m_Object));
    }

    int widgetOffset = -1;
    ASSERT_TRUE(cRtiTestSwatch::s_ClassRTI.GetBaseOffset(&cRtiTestWidget::s_ClassRTI, widgetOffset));
    EXPECT_EQ(widgetOffset, reinterpret_cast<char*>(swatchWidget) - reinterpret_cast<char*>(&swatch));
    EXPECT_NE(widgetOffset, 0);

    // Given a real object, the member macro gives the member's own address
    // with its own type.
    cRtiTestSwatch* real = &swatch;
    static_assert(std::is_same_v<decltype(RTI_MEMBER(real, m_Colours[2])), float*>);
    static_assert(std::is_same_v<decltype(RTI_MEMBER(real, m_Title)), Qv::String*>);
    EXPECT_EQ(RTI_MEMBER(real, m_Colours[2]), &swatch.m_Colours[2]);
    EXPECT_EQ(RTI_MEMBER(real, m_Title), &swatch.m_Title);
    EXPECT_EQ(RTI_MEMBER(real, m_Pad), &swatch.m_Pad);
}

TEST(RtiClassDeathTest, AbstractDescriptorsCannotCreateOrConfigure)
{
    RtiTestEnsureReady();
    EXPECT_DEATH(cRtiTestClickable::s_ClassRTI.CreateObject(), "abstract class: cRtiTestClickable");
    cObjectPtr object;
    EXPECT_DEATH(cRtiTestClickable::s_ClassRTI.DestroyObject(object), "abstract class");
}
