/*
 * Checks the base containers and helpers: growable, fixed and paged arrays, sorting and searching,
 * slot storage, shared pointers, delegates, lists and trees. The tests are independent and build
 * their own objects. Many expectations pin exact behaviour and not just results, such as
 * capacities, comparison counts, slot numbers or the final order of equal keys, so a change of
 * algorithm can fail here even though its output is still sorted or complete. The search tests
 * need ascending input, so they sort first or add the values in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/delegate.h"
#include "base/dynamicarray.h"
#include "base/fixedarrays.h"
#include "base/lists.h"
#include "base/pagearray.h"
#include "base/prepository.h"
#include "base/sharedobject.h"

namespace {

using Qv::DynamicArray;
using Qv::s32;

TEST(DynamicArrayTest, CapacityStartsAtOneThenDoubles)
{
    DynamicArray<int> a;
    // Storage grows when an add finds it full: the third add takes 2 to 4, the fourth still fits,
    // and the ninth takes 8 to 16.
    const s32 expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        a.add(i);
        EXPECT_EQ(a.getCapacity(), expected[i]) << "after add " << i + 1;
    }
    EXPECT_EQ(a.getCount(), 9);
}

TEST(DynamicArrayTest, ReserveResizeTightAndCopyAreExact)
{
    DynamicArray<int> a;
    for (int i = 0; i < 3; ++i)
        a.add(i);
    ASSERT_EQ(a.getCapacity(), 4);
    // Reserving gives exactly 10 and does not round up to 16. The smaller request that follows
    // never shrinks the storage.
    a.reserve(10);
    EXPECT_EQ(a.getCapacity(), 10);
    a.reserve(5);
    EXPECT_EQ(a.getCapacity(), 10);

    DynamicArray<int> b;
    // The tight form allocates just what is asked for and sets new items to zero. Resizing down
    // lowers the count but keeps the storage.
    b.resize_tight(10);
    EXPECT_EQ(b.getCount(), 10);
    EXPECT_EQ(b.getCapacity(), 10);
    EXPECT_EQ(b[9], 0);
    b.resize_tight(4);
    EXPECT_EQ(b.getCount(), 4);
    EXPECT_EQ(b.getCapacity(), 10);

    DynamicArray<int> c;
    for (int i = 0; i < 5; ++i)
        c.add(i);
    ASSERT_EQ(c.getCapacity(), 8);
    // A copy allocates for the 5 items in use, not for the source's capacity of 8. Copying an
    // array without storage allocates nothing.
    DynamicArray<int> copy(c);
    EXPECT_EQ(copy.getCapacity(), 5);
    EXPECT_TRUE(copy == c);

    DynamicArray<int> empty;
    DynamicArray<int> fromEmpty(empty);
    EXPECT_EQ(fromEmpty.getItems(), nullptr);
    EXPECT_EQ(fromEmpty.getCapacity(), 0);

    DynamicArray<int> r;
    // The plain resize grows as add does, so three items get room for four.
    r.resize(3);
    EXPECT_EQ(r.getCount(), 3);
    EXPECT_EQ(r.getCapacity(), 4);
}

TEST(DynamicArrayTest, SelfAssignmentAndAliasedAddsAreSafe)
{
    DynamicArray<std::string> a;
    a.add("alpha");
    a.add("beta");
    // Assignment must not destroy the items before reading them, as source and target are the same
    // here.
    a = a;
    ASSERT_EQ(a.getCount(), 2);
    EXPECT_EQ(a[0], "alpha");
    EXPECT_EQ(a[1], "beta");
    EXPECT_EQ(a.getCapacity(), 2);

    // Assigning from a view of the array's own items.
    a = Qv::StaticArrayBase<std::string>(a.getItems() + 1, 1);
    ASSERT_EQ(a.getCount(), 1);
    EXPECT_EQ(a[0], "beta");

    // Adding an element of the array while the add reallocates.
    a.add(a[0]);
    // The argument refers to an item in the array's own storage. It must be copied before that
    // storage is released or, for addAt, before the items are shifted to make room at the front.
    a.add(a[1]);
    a.addAt(0, a[2]);
    ASSERT_EQ(a.getCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a[i], "beta");

    DynamicArray<int> ints;
    ints.add(7);
    // After one add the capacity is 1, so this call has to reallocate while its source pointer
    // still points at the old block.
    ints.addArray(ints.getItems(), 1);
    ints.addArray(ints.getItems(), 2);
    EXPECT_EQ(ints.getCount(), 4);
    EXPECT_EQ(std::count(ints.begin(), ints.end(), 7), 4);
}

TEST(DynamicArrayTest, InsertAndRemoveKeepOrder)
{
    DynamicArray<std::string> a;
    for (const char* s : {"a", "b", "c", "d", "e"})
        a.add(s);
    // The array becomes a b x c d e, then z goes in at index 6, which equals the count and so
    // appends. Dropping index 0 and then two items from index 1 removes a, x and c.
    a.addAt(2, "x");
    a.addAt(6, "z");
    a.removeAt(0);
    a.removeArrayAt(1, 2);
    std::vector<std::string> got(a.begin(), a.end());
    EXPECT_EQ(got, (std::vector<std::string>{"b", "d", "e", "z"}));
    a.chop(1);
    EXPECT_EQ(a.getCount(), 1);
    // Removing all items keeps the storage for reuse, while destroy below gives it back and leaves
    // a null pointer.
    a.removeAll();
    EXPECT_EQ(a.getCount(), 0);
    EXPECT_GE(a.getCapacity(), 6);
    a.destroy();
    EXPECT_EQ(a.getItems(), nullptr);
    EXPECT_EQ(a.getCapacity(), 0);
}

TEST(DynamicArrayTest, DeleteAllDeletesPointeesAndKeepsCount)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static int destroyed = 0;
    struct Owned {
        ~Owned() { ++destroyed; }
    };
    DynamicArray<Owned*> a;
    a.add(new Owned);
    a.add(nullptr);
    a.add(new Owned);
    // Null entries are allowed, since deleting null does nothing. The slots stay, so a caller who
    // wants an empty array has to remove them separately.
    a.deleteAll();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(a.getCount(), 3);
}

// A key with a tag, ordered by key only, to observe where equal keys end up.
struct Tagged {
    int key;
    int tag;
};
struct ByKey {
    bool operator()(const Tagged& a, const Tagged& b) const { return a.key < b.key; }
};
struct CountingLess {
    // A pointer, so that every copy of the functor made while sorting adds to the same counter.
    int* count;
    bool operator()(int a, int b) const
    {
        ++*count;
        return a < b;
    }
};

// Tags each key with its starting index, sorts by key alone and returns the tags, which shows how
// the sort moved the elements.
std::vector<int> tagsAfterSort(std::vector<int> keys)
{
    DynamicArray<Tagged> a;
    for (int i = 0; i < static_cast<int>(keys.size()); ++i)
        a.add(Tagged{keys[i], i});
    // Both bounds are inclusive, hence the count minus one.
    a.quickSort(0, a.getCount() - 1, ByKey());
    std::vector<int> tags;
    for (const Tagged& t : a)
        tags.push_back(t.tag);
    return tags;
}

TEST(QuickSortTest, SevenElementsUseSelectionSortOnly)
{
    DynamicArray<int> a;
    for (int v : {4, 6, 1, 7, 3, 2, 5})
        a.add(v);
    int compares = 0;
    a.quickSort(0, 6, CountingLess{&compares});
    // Selection sort compares each position with all later ones, so seven elements always take 21
    // comparisons whatever their order.
    EXPECT_EQ(compares, 6 + 5 + 4 + 3 + 2 + 1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(a[i], i + 1);
    // Selection keeps all-equal ranges untouched.
    EXPECT_EQ(tagsAfterSort(std::vector<int>(7, 1)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

// Starting from tags 0 to 7, moving the middle element (index 4) to position 1 gives 0 4 2 3 1 5 6
// 7. The swaps make that 0 4 6 5 1 3 2 7, and the pivot moving from position 0 to 3 gives 5 4 6 0
// 1 3 2 7. The parts of three and four elements then go through selection sort, which leaves equal
// keys in place.
TEST(QuickSortTest, EightEqualElementsPartitionOnceInTheGivenOrder)
{
    // Hand-traced: medians change nothing, the middle element goes to position
    // 1, the partition swaps (2,6), (3,5), (4,4), then the pivot goes to 3.
    EXPECT_EQ(tagsAfterSort(std::vector<int>(8, 1)), (std::vector<int>{5, 4, 6, 0, 1, 3, 2, 7}));

    DynamicArray<int> a;
    for (int v : {5, 1, 4, 2, 8, 3, 7, 6})
        a.add(v);
    int compares = 0;
    a.quickSort(0, 7, CountingLess{&compares});
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a[i], i + 1);
    // Selection sort on eight elements would need exactly 28 comparisons, so any other count shows
    // that the range was partitioned first.
    EXPECT_NE(compares, 7 + 6 + 5 + 4 + 3 + 2 + 1);
}

TEST(QuickSortTest, SortsSubrangeOnly)
{
    DynamicArray<int> a;
    for (int v : {9, 8, 7, 6, 5, 4, 3, 2, 1, 0})
        a.add(v);
    // Sorts positions 2 to 7 inclusive, so the two elements on either side must keep their places.
    a.quickSort(2, 7);
    std::vector<int> got(a.begin(), a.end());
    EXPECT_EQ(got, (std::vector<int>{9, 8, 2, 3, 4, 5, 6, 7, 1, 0}));
}

TEST(QuickSortTest, TenThousandValuesAndSearchesAgreeWithStdLowerBound)
{
    std::mt19937 rng(12345);
    // 10000 draws from 3001 possible values must repeat some, which the first-match searches need
    // in order to mean anything.
    std::uniform_int_distribution<int> dist(0, 3000); // many duplicates
    DynamicArray<int> a;
    for (int i = 0; i < 10000; ++i)
        a.add(dist(rng));
    std::vector<int> expected(a.begin(), a.end());
    std::sort(expected.begin(), expected.end());

    a.quickSort(0, a.getCount() - 1);
    ASSERT_TRUE(std::equal(a.begin(), a.end(), expected.begin(), expected.end()));

    // The key comes first and the element second. Comparing instead of subtracting rules out
    // integer overflow.
    const auto cmp = [](int key, int element) { return key < element ? -1 : (key > element ? 1 : 0); };
    // The range starts below the smallest possible value and ends above the largest, so searches
    // off both ends are covered.
    for (int key = -2; key <= 3002; ++key) {
        const auto lb = std::lower_bound(expected.begin(), expected.end(), key);
        // For a present key this is the first match. For an absent one it is the index of the
        // first greater element, or the count if there is none.
        const s32 lower = static_cast<s32>(lb - expected.begin());
        const bool present = lb != expected.end() && *lb == key;

        EXPECT_EQ(a.binarySearchFirst(key, cmp), present ? lower : -1) << key;
        EXPECT_EQ(a.binarySearchFirst(key), present ? lower : -1) << key;

        const s32 nearest = a.binarySearch_nearestGreaterOrEqual(key, 0, a.getCount() - 1, cmp);
        // With duplicates this search may stop at any equal element, so the value is compared and
        // not the index. For an absent key the index is exact.
        if (present)
            EXPECT_EQ(a[nearest], key) << key;
        else
            EXPECT_EQ(nearest, lower) << key;

        const s32 any = a.lazyBinarySearch(key, 0, a.getCount() - 1, cmp);
        const s32 anyNf = a.lazyBinarySearch_nf(key, 0, a.getCount() - 1);
        if (present) {
            EXPECT_EQ(a[any], key);
            EXPECT_EQ(a[anyNf], key);
            // Called for present keys alone, so this test fixes no result of binarySearch for a
            // missing key.
            EXPECT_EQ(a[a.binarySearch(key, cmp)], key);
        } else {
            EXPECT_EQ(any, -1);
            EXPECT_EQ(anyNf, -1);
        }
    }
}

TEST(BinarySearchTest, EdgeCases)
{
    DynamicArray<int> a;
    for (int v : {1, 2, 2, 2, 3})
        a.add(v);
    EXPECT_EQ(a.binarySearchFirst(2), 1);
    EXPECT_EQ(a.binarySearchFirst(4), -1);

    DynamicArray<int> b;
    b.add(1);
    b.add(3);
    EXPECT_EQ(b.binarySearchFirst(2), -1);

    DynamicArray<int> empty;
    EXPECT_EQ(empty.binarySearchFirst(2), -1);

    DynamicArray<int> c;
    for (int v : {1, 3, 5})
        c.add(v);
    EXPECT_EQ(c.binarySearch_nearestGreaterOrEqual(4, 0, 2), 2);
    // No element is large enough for 9, so the result is 3, one past the last index. Callers must
    // check for this before using it.
    EXPECT_EQ(c.binarySearch_nearestGreaterOrEqual(9, 0, 2), 3);
    EXPECT_EQ(c.binarySearch_nearestGreaterOrEqual(0, 0, 2), 0);
    // A range that ends early scans on to the end of the array.
    EXPECT_EQ(c.binarySearch_nearestGreaterOrEqual(4, 0, 0), 2);
}

// A search functor in the compare-method style (key against element).
struct ByName {
    // The same functor type serves both sort and the searches, which accept a static compare
    // returning a negative, zero or positive number in place of a less-than operator.
    static int compare(const std::string& key, const std::string& element) { return key.compare(element); }
};

TEST(BinarySearchTest, CompareMethodFunctors)
{
    DynamicArray<std::string> names;
    for (const char* s : {"pear", "apple", "fig", "kiwi"})
        names.add(s);
    names.sort(ByName());
    EXPECT_EQ(names[0], "apple");
    // The sorted order is apple, fig, kiwi, pear, so kiwi has index 2. The missing "lime" would
    // fall between kiwi and pear and gives -1.
    EXPECT_EQ(names.binarySearchFirst(std::string("kiwi"), ByName()), 2);
    EXPECT_EQ(names.binarySearchFirst(std::string("lime"), ByName()), -1);
}

TEST(FixedArraysTest, EmbeddedFenceCompoundAndArray)
{
    Qv::EmbeddedFenceArray<std::string, 4> e;
    e.add("a");
    e.add("b");
    e.add("c");
    // Removing the first two items moves "c" down to index 0.
    e.removeArrayAt(0, 2);
    ASSERT_EQ(e.getCount(), 1);
    EXPECT_EQ(e[0], "c");
    Qv::EmbeddedFenceArray<std::string, 4> f;
    f = e;
    EXPECT_EQ(f[0], "c");

    Qv::CompoundArray<char, 4> c;
    c.addArray("abc", 3);
    // One embedded place is left after "abc", so "d" fills it and "efg" goes to the rest of the
    // array. copyTo must join both parts in order, and the zeroed eighth byte of out ends the
    // string.
    c.addArray("defg", 4);
    EXPECT_EQ(c.getCount(), 7);
    EXPECT_EQ(c.m_embedded.getCount(), 4);
    char out[8] = {};
    c.copyTo(out);
    EXPECT_STREQ(out, "abcdefg");

    Qv::Array<int> arr;
    arr.allocate(3);
    int* items = arr.getItems();
    // A request for the current size keeps the block, so the pointer is unchanged. Assigning an
    // array that has no items releases it.
    arr.allocate(3);
    EXPECT_EQ(arr.getItems(), items);
    const int src[] = {4, 5, 6};
    arr.copyFrom(src, 3);
    EXPECT_EQ(arr.getItems(), items);
    EXPECT_EQ(arr[2], 6);
    Qv::Array<int> none;
    arr = none;
    EXPECT_EQ(arr.getItems(), nullptr);

    Qv::EmbeddedOrAllocatedBuffer<char, 16> buf;
    // The inline size is inclusive: 16 still fits and 17 needs an allocation. Going back to a
    // small size returns to the inline buffer.
    buf.allocate(16);
    EXPECT_TRUE(buf.isInline());
    buf.allocate(17);
    EXPECT_FALSE(buf.isInline());
    buf.allocate(2);
    EXPECT_TRUE(buf.isInline());
}

TEST(PageArrayTest, AddressesStayStable)
{
    Qv::PageArray<std::string> pages;
    std::vector<const std::string*> addresses;
    for (int i = 0; i < 200; ++i) {
        pages.add(std::to_string(i));
        // Each address is taken right after its add and compared once all 200 are in, so any
        // relocation of earlier items by later adds is caught.
        addresses.push_back(&pages[i]);
    }
    EXPECT_EQ(pages.addI("last"), 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(&pages[i], addresses[i]);
        EXPECT_EQ(pages[i], std::to_string(i));
    }
    pages.destroy();
    EXPECT_EQ(pages.getCount(), 0);
}

TEST(PRepositoryTest, FreedSlotIsReused)
{
    Qv::PRepository<int> repo;
    int a = 1, b = 2, c = 3, d = 4;
    EXPECT_EQ(repo.add(&a), 0);
    EXPECT_EQ(repo.add(&b), 1);
    EXPECT_EQ(repo.add(&c), 2);
    // Slots 1 and 0 are freed in that order and handed out again as 0, then 1, before a new slot 3
    // is made. The entry in slot 2 keeps its index throughout.
    repo.remove(1);
    repo.remove(0);
    EXPECT_EQ(repo.add(&d), 0);
    EXPECT_EQ(repo.add(&a), 1);
    EXPECT_EQ(repo.add(&b), 3);
    EXPECT_EQ(repo.get(0), &d);
    EXPECT_EQ(repo.get(2), &c);
}

struct Counted : Qv::VSharedObject {
    // The counter belongs to the test and must outlive the object, because the destructor writes
    // through the pointer.
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    ~Counted() override { ++*m_deaths; }
    int* m_deaths;
};

TEST(SharedPointerTest, LastHolderDeletes)
{
    int deaths = 0;
    {
        Qv::SharedPointer<Counted> p(new Counted(&deaths));
        EXPECT_EQ(p->getReferenceCount(), 1);
        Qv::SharedPointer<Counted> q = p;
        EXPECT_EQ(p->getReferenceCount(), 2);
        q = p; // same object: count up before down, nothing deleted
        EXPECT_EQ(p->getReferenceCount(), 2);
        p = nullptr;
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(q->getReferenceCount(), 1);
        // q is by now the last holder, so taking a new object deletes the first one. The second
        // dies when q leaves the scope.
        q = new Counted(&deaths);
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}

struct Receiver {
    int total = 0;
    void addOne() { ++total; }
    void add(int v) { total += v; }
    void addTwo(int a, int b) { total += a * b; }
    int get() const { return total; }
    int sum3(int a, int b, int c) { return a + b + c + total; }
};

TEST(DelegateTest, BindCallAndUnbound)
{
    Receiver r;
    auto d0 = Qv::Delegate<void()>::create<Receiver, &Receiver::addOne>(&r);
    auto d1 = Qv::Delegate<void(int)>::create<&Receiver::add>(&r);
    // The three factories differ only in spelling: class and method, method alone, or the form
    // named by its parameter count.
    auto d2 = Qv::DelegateBaseVoid2<int, int>::create<Receiver, &Receiver::addTwo>(&r);
    d0();
    d1(10);
    d2(3, 4);
    // 1 from addOne, 10 from add and 3 * 4 from addTwo.
    EXPECT_EQ(r.total, 23);
    auto get = Qv::Delegate<int()>::create<&Receiver::get>(&r);
    EXPECT_EQ(get(), 23);
    // A delegate must stay at two pointers in size, so adding a member to it breaks this build
    // check.
    static_assert(sizeof(d1) == 2 * sizeof(void*));

    // Made without an object: calling does nothing (or gives the default
    // value) until an object is bound.
    auto late = Qv::Delegate<int(int, int, int)>::createEmpty<Receiver, &Receiver::sum3>();
    EXPECT_EQ(late(1, 2, 3), 0);
    auto lateVoid = Qv::Delegate<void(int)>::createEmpty<Receiver, &Receiver::add>();
    lateVoid(100);
    EXPECT_EQ(r.total, 23);
    late.setObject(&r);
    // 1 + 2 + 3 plus the receiver's total of 23. The method was fixed at creation, and setObject
    // supplies the missing half.
    EXPECT_EQ(late(1, 2, 3), 29);

    Qv::Delegate<void()> none;
    none();
    EXPECT_FALSE(none.isBound());
    // Equality needs the same method and the same object. lateVoid has the same method but no
    // object, so it differs from d1.
    EXPECT_TRUE(d1 == Qv::Delegate<void(int)>::create<&Receiver::add>(&r));
    EXPECT_FALSE(d1 == lateVoid);
}

// The links live in the item through its base class, so adding to a list allocates nothing, and
// the item must outlive its membership.
struct Item : Qv::PublicListNode<Item> {
    explicit Item(int v) : value(v) {}
    int value;
};

TEST(ListTest, IntrusiveLinksAndOwningList)
{
    // These items are on the stack, so this kind of list must not delete them. PList below does
    // delete its nodes when it is destroyed, and therefore gets them from new.
    Item a(1), b(2), c(3);
    Qv::List<Item> list;
    list.addLast(&b);
    list.addFirst(&a);
    list.addLast(&c);
    list.remove(&b);
    std::vector<int> got;
    for (Item* i = list.getFirst(); i; i = i->getNext())
        got.push_back(i->value);
    EXPECT_EQ(got, (std::vector<int>{1, 3}));
    EXPECT_EQ(list.getLast(), &c);
    EXPECT_EQ(list.getCount(), 2);

    static int deleted = 0;
    struct Owned : Qv::PublicListNode<Owned> {
        ~Owned() { ++deleted; }
    };
    {
        Qv::PList<Owned> owned;
        owned.addLast(new Owned);
        owned.addLast(new Owned);
    }
    EXPECT_EQ(deleted, 2);
}

struct TreeNode : Qv::RPublicTree<TreeNode, TreeNode> {
    explicit TreeNode(char n) : name(n) {}
    char name;
};

TEST(TreeTest, AppendDetachAndWalks)
{
    TreeNode root('r'), a('a'), b('b'), a1('1'), a2('2'), c('c');
    root.appendChild(&a);
    root.appendChild(&b);
    root.appendChild(&c);
    a.appendChild(&a1);
    a.appendChild(&a2);

    std::string preOrder;
    // Visits a node before its children: r, then a with 1 and 2, then b and c.
    for (const TreeNode* n = &root; n; n = n->preOrderNext())
        preOrder += n->name;
    EXPECT_EQ(preOrder, "ra12bc");

    // depthWalkNext continues after a node's subtree.
    EXPECT_EQ(a.depthWalkNext(), &b);
    // a2 has no next sibling, so the walk climbs to its parent a and takes a's sibling. From c it
    // reaches the root without finding one and ends with null.
    EXPECT_EQ(a2.depthWalkNext(), &b);
    EXPECT_EQ(c.depthWalkNext(), nullptr);

    // The children are detached from the middle, then the end, then as the sole one left. This
    // covers joining the neighbours, moving the parent's last-child link and clearing both of its
    // links.
    b.detach();
    EXPECT_EQ(a.getNextSibling(), &c);
    EXPECT_EQ(c.getPrevSibling(), &a);
    c.detach();
    EXPECT_EQ(root.getLastChild(), &a);
    a.detach();
    EXPECT_EQ(root.getFirstChild(), nullptr);
    EXPECT_EQ(root.getLastChild(), nullptr);
}

} // namespace
