/*
 * Exercises the run-time type registry with two sets of global records: plain trees that only
 * carry ids and parents, and a family of classes with creators. Static constructors register the
 * records in whatever order they run, then update links children to parents and numbers each tree
 * in pre-order, so that a kind test becomes a range check. Lookups by id need those links, which
 * is why the fixture calls update before each test. The creator tests follow replacement ids from
 * retired records to a current one and build objects through it, and the death tests cover lookups
 * that cannot end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/typeinfo.h"

// A small family with creators: a root kind, two kinds derived from it, and
// records that only replace one id by another (kinds a file format retired).
namespace typeinfotest {

// Shape_creator returns a Shape pointer while Shape names Shape_creator as a template argument, so
// one of them has to be declared ahead.
struct Shape;

struct Shape_creator {
    virtual ~Shape_creator() = default;
    virtual Shape* create(int arg) = 0;
};
// The derived kinds name these classes in their base lists, but the creator bodies need the
// complete kinds, so the definitions come later.
struct Circle_creator;
struct Square_creator;

// Passing the class itself and its id to the base gives each kind its own static record,
// m_stypeInfo.
struct Shape : Qv::TypeInfoableRoot<0x7E003000u, Shape, Shape_creator> {
    Shape() = default;
    explicit Shape(int a) : arg(a) {}
    // Objects made by a creator are deleted through a Shape pointer, which needs a virtual
    // destructor. It also makes the class polymorphic, as the dynamic_cast checks require.
    virtual ~Shape() = default;
    int arg = 0;
};

} // namespace typeinfotest

// Without an initialiser this only declares the specialisation. It must stand before the first use
// that would instantiate the member implicitly; the definition follows once the creators exist.
template<>
Qv::TypeInfo_WithCreatorRoot<typeinfotest::Shape_creator>
    Qv::TypeInfoableRoot<0x7E003000u, typeinfotest::Shape, typeinfotest::Shape_creator>::m_stypeInfo;

namespace typeinfotest {

struct Circle : Qv::TypeInfoableDerived<0x7E003001u, Shape, Circle, Circle_creator> {
    using TypeInfoableDerived::TypeInfoableDerived;
    float radius = 1.0f;
};
struct Square : Qv::TypeInfoableDerived<0x7E003002u, Shape, Square, Square_creator> {
};

// Fills the creator slot of the root record. Asking it for an object gives null, so the root kind
// cannot be made by id.
struct RootShapeCreator : Shape_creator {
    Shape* create(int) override { return nullptr; }
};
// The new object belongs to the caller, who has to delete it.
struct Circle_creator : Shape_creator {
    Shape* create(int arg) override
    {
        Circle* c = new Circle;
        c->arg = arg;
        return c;
    }
};
struct Square_creator : Shape_creator {
    Shape* create(int arg) override
    {
        // Square does not inherit the constructors of its base, so arg can only be set after
        // construction.
        Square* s = new Square;
        s->arg = arg;
        return s;
    }
};

// The creators stand above the records that refer to them, so within this file they are also
// constructed first.
RootShapeCreator rootShapeCreator;
Circle_creator circleCreator;
Square_creator squareCreator;

} // namespace typeinfotest

template<>
Qv::TypeInfo_WithCreatorRoot<typeinfotest::Shape_creator>
    Qv::TypeInfoableRoot<0x7E003000u, typeinfotest::Shape, typeinfotest::Shape_creator>::m_stypeInfo(
        0x7E003000u, "Shape", typeinfotest::rootShapeCreator);
// A derived record takes its parent record as well; the parent is what update later hangs it
// under.
template<>
Qv::TypeInfo_WithCreatorDerived<typeinfotest::Shape_creator>
    Qv::TypeInfoableDerived<0x7E003001u, typeinfotest::Shape, typeinfotest::Circle,
                            typeinfotest::Circle_creator>::m_stypeInfo(0x7E003001u, "Circle",
                                                                       typeinfotest::Shape::m_stypeInfo,
                                                                       typeinfotest::circleCreator);
template<>
Qv::TypeInfo_WithCreatorDerived<typeinfotest::Shape_creator>
    Qv::TypeInfoableDerived<0x7E003002u, typeinfotest::Shape, typeinfotest::Square,
                            typeinfotest::Square_creator>::m_stypeInfo(0x7E003002u, "Square",
                                                                       typeinfotest::Shape::m_stypeInfo,
                                                                       typeinfotest::squareCreator);

namespace typeinfotest {
namespace {

// Retired ids: 0x7E003003 now means a circle, 0x7E003004 means 0x7E003003.
Qv::TypeInfo_WithCreatorDerived<Shape_creator> oldCircleRecord(0x7E003003u, "OldCircle", Shape::m_stypeInfo,
                                                               circleCreator);
// Looking up 0x7E003004 takes two steps, first to 0x7E003003 and then to 0x7E003001. The
// replacement ids are not set here but in the test that needs them.
Qv::TypeInfo_WithCreatorDerived<Shape_creator> olderCircleRecord(0x7E003004u, "OlderCircle", Shape::m_stypeInfo,
                                                                 circleCreator);
// Used by the failure cases only.
Qv::TypeInfo_WithCreatorDerived<Shape_creator> loopRecordA(0x7E003005u, "LoopA", Shape::m_stypeInfo, circleCreator);
// Once each of these two records names the other as its replacement, a lookup would never end by
// itself.
Qv::TypeInfo_WithCreatorDerived<Shape_creator> loopRecordB(0x7E003006u, "LoopB", Shape::m_stypeInfo, circleCreator);
Qv::TypeInfo_WithCreatorDerived<Shape_creator> danglingRecord(0x7E003007u, "Dangling", Shape::m_stypeInfo,
                                                              circleCreator);

// A plain tree, registered children before parents as static initialisers
// of different files may: R { B, A { A1, A2 } } and S { S1 }.
extern Qv::TypeInfo treeR, treeA, treeS;
// treeA is not constructed at this point, so only its address may be used. Linking parent and
// child has to wait for update.
Qv::TypeInfo treeA1(0x7E001003u, "A1", treeA);
Qv::TypeInfo treeB(0x7E001002u, "B", treeR);
// Registered after B, so A becomes the second child of R although its id is lower.
Qv::TypeInfo treeA(0x7E001001u, "A", treeR);
Qv::TypeInfo treeA2(0x7E001004u, "A2", treeA);
Qv::TypeInfo treeR(0x7E001000u, "R");
Qv::TypeInfo treeS1(0x7E002001u, "S1", treeS);
Qv::TypeInfo treeS(0x7E002000u, "S");

// Built on the first call, and listed with parents before their children.
const std::vector<Qv::TypeInfo*>& treeRecords()
{
    static const std::vector<Qv::TypeInfo*> all = {&treeR, &treeB, &treeA, &treeA1, &treeA2, &treeS, &treeS1};
    return all;
}

// The reference answer for kind tests. It uses parent links alone, so it does not depend on the
// numbering that it is compared with.
bool isSelfOrAncestor(const Qv::TypeInfo& ancestor, const Qv::TypeInfo& t)
{
    // The walk starts at t itself, so a type counts as a kind of itself.
    for (const Qv::TypeInfo* p = &t; p; p = p->getParent())
        if (p == &ancestor)
            return true;
    return false;
}

std::vector<std::string> childNames(const Qv::TypeInfo& t)
{
    std::vector<std::string> names;
    // Children form a singly walked chain from the first child; an unlinked record yields an empty
    // list.
    for (const Qv::TypeInfo* c = t.getFirstChild(); c; c = c->getNextSibling())
        names.push_back(c->getName());
    return names;
}

// Runs update before each test, so a test starts with links and numbers even if an earlier one
// took them apart.
class TypeInfoTest : public ::testing::Test {
protected:
    void SetUp() override { Qv::TypeInfo::update(); }
};

TEST_F(TypeInfoTest, UpdateLinksChildrenInRegistrationOrder)
{
    EXPECT_EQ(childNames(treeR), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(childNames(treeA), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(childNames(treeS), (std::vector<std::string>{"S1"}));
    EXPECT_EQ(treeA2.getParent(), &treeA);
    EXPECT_EQ(treeR.getLastChild(), &treeA);
    EXPECT_EQ(treeA.getPreviousSibling(), &treeB);
    for (Qv::TypeInfo* t : treeRecords())
        EXPECT_TRUE(t->isLinked()) << t->getName();
}

TEST_F(TypeInfoTest, SubtreeNumbersHoldExactlyTheDescendants)
{
    // Pre-order: R, B, A, A1, A2 are consecutive.
    EXPECT_EQ(treeB.getFirstNumber(), treeR.getFirstNumber() + 1);
    // B has no children and takes one number, so A comes directly after it. If R has number n, the
    // ranges are R n to n + 4, B n + 1 alone, and A n + 2 to n + 4.
    EXPECT_EQ(treeA.getFirstNumber(), treeR.getFirstNumber() + 2);
    EXPECT_EQ(treeA2.getFirstNumber(), treeR.getFirstNumber() + 4);
    EXPECT_EQ(treeR.getLastNumber(), treeA2.getFirstNumber());
    EXPECT_EQ(treeA.getLastNumber(), treeA2.getFirstNumber());
    // The last number is inclusive, so a leaf has equal first and last numbers.
    EXPECT_EQ(treeB.getLastNumber(), treeB.getFirstNumber());
    // Compares each pair of records in both orders, including pairs from different trees, whose
    // ranges must not overlap.
    for (Qv::TypeInfo* base : treeRecords()) {
        for (Qv::TypeInfo* t : treeRecords()) {
            const bool inRange =
                base->getFirstNumber() <= t->getFirstNumber() && t->getFirstNumber() <= base->getLastNumber();
            const bool expected = isSelfOrAncestor(*base, *t);
            EXPECT_EQ(inRange, expected) << base->getName() << " / " << t->getName();
            EXPECT_EQ(t->isKindOf(*base), expected) << base->getName() << " / " << t->getName();
        }
    }
}

TEST_F(TypeInfoTest, FindSearchesOnlyTheSubtree)
{
    // The search includes the record it starts from.
    EXPECT_EQ(treeR.find(0x7E001000u), &treeR);
    EXPECT_EQ(treeR.find(0x7E001004u), &treeA2);
    EXPECT_EQ(treeR.find(0x7E001002u), &treeB);
    // Held only by a sibling tree or a sibling subtree.
    EXPECT_EQ(treeR.find(0x7E002001u), nullptr);
    EXPECT_EQ(treeA.find(0x7E001002u), nullptr);
    EXPECT_EQ(treeB.find(0x7E001003u), nullptr);
    EXPECT_EQ(treeS.find(0x7E002001u), &treeS1);
    EXPECT_EQ(treeR.find(0x12345678u), nullptr);
}

TEST_F(TypeInfoTest, UnlinkAndUpdateAgainRestoreTheTree)
{
    // Holds numbers and child names by value, so a snapshot survives the unlink that follows.
    struct Snapshot {
        std::vector<int> numbers;
        std::vector<std::vector<std::string>> children;
    };
    auto snapshot = [] {
        Snapshot s;
        for (Qv::TypeInfo* t : treeRecords()) {
            s.numbers.push_back(t->getFirstNumber());
            s.numbers.push_back(t->getLastNumber());
            s.children.push_back(childNames(*t));
        }
        return s;
    };
    const Snapshot before = snapshot();

    // Drops child links and numbers but keeps the parents, from which update can rebuild the same
    // trees.
    Qv::TypeInfo::unlink();
    EXPECT_EQ(treeR.getFirstChild(), nullptr);
    EXPECT_FALSE(treeA2.isLinked());
    // -1 marks a record that has no number.
    EXPECT_EQ(treeA2.getFirstNumber(), -1);
    EXPECT_EQ(treeR.find(0x7E001004u), nullptr);
    EXPECT_EQ(treeA2.getParent(), &treeA); // kept for the next update
    // Not numbered: the parent links still answer kind tests.
    EXPECT_TRUE(treeA2.isKindOf(treeR));
    EXPECT_FALSE(treeA2.isKindOf(treeB));

    // Comparing with the earlier snapshot would also show children linked twice or in another
    // order.
    Qv::TypeInfo::update();
    const Snapshot after = snapshot();
    EXPECT_EQ(after.numbers, before.numbers);
    EXPECT_EQ(after.children, before.children);
    EXPECT_EQ(treeR.find(0x7E001004u), &treeA2);
}

// Records registered by static initialisers inside the engine library reach
// the registry without the program referring to them.
TEST_F(TypeInfoTest, LibraryRegistrationsAreFound)
{
    const Qv::TypeInfo* root = nullptr;
    const Qv::TypeInfo* derived = nullptr;
    // find stays within one tree, so the search has to visit each root in turn.
    for (const Qv::TypeInfo* r = Qv::TypeInfo::getFirstRoot(); r; r = r->getNextRoot()) {
        if (const Qv::TypeInfo* t = r->find(Qv::TypeInfo::registryCheckRootId))
            root = t;
        if (const Qv::TypeInfo* t = r->find(Qv::TypeInfo::registryCheckDerivedId))
            derived = t;
    }
    // Stops here if a record is missing, because the checks below dereference both pointers.
    ASSERT_NE(root, nullptr);
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(derived->getParent(), root);
    EXPECT_TRUE(derived->isKindOf(*root));
    EXPECT_EQ(root->find(Qv::TypeInfo::registryCheckDerivedId), derived);
    // Two records from the library, seven from the plain trees and eight from the Shape family. It
    // is a lower bound because other code may register types too.
    EXPECT_GE(Qv::TypeInfo::getCount(), 2 + int(treeRecords().size()) + 8);
}

TEST_F(TypeInfoTest, ObjectsCarryTheRecordOfTheirOwnKind)
{
    Circle circle;
    Square square;
    EXPECT_EQ(circle.getTypeId(), 0x7E003001u);
    EXPECT_EQ(square.getTypeId(), 0x7E003002u);
    EXPECT_TRUE(circle.isKindOf(Shape::m_stypeInfo));
    EXPECT_TRUE(circle.isKindOf(Circle::m_stypeInfo));
    EXPECT_FALSE(circle.isKindOf(Square::m_stypeInfo));
    EXPECT_EQ(&circle.getTypeInfo(), &Circle::m_stypeInfo);
    // Copies are of the kind that made them.
    Circle copy(circle);
    EXPECT_EQ(copy.getTypeId(), 0x7E003001u);
    // Copying a Circle into a Shape cuts it down to the base part. The record must come from the
    // constructor that ran, not from the source object.
    Shape base(circle);
    EXPECT_EQ(base.getTypeId(), 0x7E003000u);
    // Constructors of the base are forwarded.
    Circle made(5);
    EXPECT_EQ(made.arg, 5);
    EXPECT_EQ(made.getTypeId(), 0x7E003001u);
    // Assignment carries arg over and leaves the kind of the target as it was.
    copy = made;
    EXPECT_EQ(copy.arg, 5);
    EXPECT_EQ(copy.getTypeId(), 0x7E003001u);
}

TEST_F(TypeInfoTest, ReplacementIdsLeadToTheRightCreator)
{
    // Builds the chain 0x7E003004 to 0x7E003003 to 0x7E003001. Both steps must be followed, or the
    // oldest id would end at a retired record.
    oldCircleRecord.setReplacementId(0x7E003001u);
    olderCircleRecord.setReplacementId(0x7E003003u);
    struct Case {
        Qv::u32 id;
        Qv::u32 expectedType;
    };
    const Case cases[] = {
        {0x7E003001u, 0x7E003001u},
        {0x7E003002u, 0x7E003002u},
        {0x7E003003u, 0x7E003001u},
        {0x7E003004u, 0x7E003001u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shape::m_stypeInfo.resolve(c.id).getId(), c.expectedType) << std::hex << c.id;
        // The creator is found from the id in the table, but the object reports the id of the kind
        // really built.
        Shape* made = Shape::m_stypeInfo.findCreator(c.id).create(7);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getTypeId(), c.expectedType) << std::hex << c.id;
        EXPECT_EQ(made->arg, 7);
        if (c.expectedType == 0x7E003001u)
            EXPECT_NE(dynamic_cast<Circle*>(made), nullptr);
        else
            EXPECT_NE(dynamic_cast<Square*>(made), nullptr);
        delete made;
    }
    // The records are global, so the ids are cleared again for tests that run later in the same
    // process.
    oldCircleRecord.setReplacementId(0);
    olderCircleRecord.setReplacementId(0);
}

class TypeInfoDeathTest : public TypeInfoTest {
protected:
    void SetUp() override
    {
        // In this style the child process starts the test program afresh instead of continuing
        // from a fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The override hides the fixture's own SetUp, so update has to be reached through this
        // call.
        TypeInfoTest::SetUp();
    }
};

TEST_F(TypeInfoDeathTest, FailedLookupsStop)
{
    // An id the family does not hold, even if another tree does.
    EXPECT_DEATH(Shape::m_stypeInfo.resolve(0x7E001000u), "fatal stop: unknown type");
    // The whole block runs in the child process. The replacement id set there never reaches this
    // process, so nothing needs to be reset afterwards.
    EXPECT_DEATH(
        {
            danglingRecord.setReplacementId(0x7E0030FFu);
            Shape::m_stypeInfo.resolve(0x7E003007u);
        },
        "unknown replacement type");
    // The lookup goes from 0x7E003005 to 0x7E003006 and back to its start, which has to be noticed
    // instead of followed forever.
    EXPECT_DEATH(
        {
            loopRecordA.setReplacementId(0x7E003006u);
            loopRecordB.setReplacementId(0x7E003005u);
            Shape::m_stypeInfo.findCreator(0x7E003005u);
        },
        "replacement cycle");
}

} // namespace
} // namespace typeinfotest
