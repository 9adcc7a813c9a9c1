// The upload repository: done bits per context, slices of a budget (a
// budget of 0 gives one upload per call), removals, swapping, and the
// context limits of the repository and of the flow manager. Neither touches
// a context while it only lists it, so made-up addresses serve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/flowmanager.h"
#include "render/uploadrepository.h"
#include "scene/graphicsresource.h"

namespace {

using Qv::SmallTime;
using Qv::UploadRepository;

// Nine slots, one more than the eight contexts a repository accepts, so that the overflow test has
// an address to pass. No context is ever constructed here.
alignas(64) char contextStorage[9][64];

// Valid for i from 0 to 8. The reference stands for an address and must not be used to reach a
// member.
Qv::GraphicsContext& context(int i)
{
    return *reinterpret_cast<Qv::GraphicsContext*>(contextStorage[i]);
}

// Journals "<name> up|down <context> [free]".
class JournalResource : public Qv::GraphicsResource {
public:
    // Keeps a reference to the journal, which therefore has to outlive the resource.
    JournalResource(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal)
    {
    }
    void upload(Qv::GraphicsContext& c, bool free) override
    {
        m_journal.push_back(m_name + " up " + std::to_string(index(c)) + (free ? " free" : ""));
    }
    void removeFrom(Qv::GraphicsContext& c) override
    {
        m_journal.push_back(m_name + " down " + std::to_string(index(c)));
    }

private:
    // Recovers the slot number from the address: context(2) lies 128 bytes after the first slot,
    // and 128 / 64 is 2. The argument must come from context().
    static int index(Qv::GraphicsContext& c)
    {
        return int((reinterpret_cast<char*>(&c) - contextStorage[0]) / sizeof contextStorage[0]);
    }
    std::string m_name;
    // Shared by the resources of a test, so the order of calls across them can be checked, not
    // just the calls to each one.
    std::vector<std::string>& m_journal;
};

class UploadRepositoryTest : public ::testing::Test {
protected:
    // Declared before the resources that refer to it: members are destroyed in reverse order, so
    // the journal goes after them.
    std::vector<std::string> journal;
    JournalResource a{"a", journal};
    JournalResource b{"b", journal};
    UploadRepository repository;
};

TEST_F(UploadRepositoryTest, EveryResourceGoesToEveryContextInOrder)
{
    EXPECT_EQ(repository.upload(UploadRepository::noLimit, true), 1); // nothing to do
    repository.addGraphicsContext(context(0));
    repository.addGraphicsContext(context(1));
    repository.add(a);
    repository.add(b);
    EXPECT_EQ(repository.getDoneBits(0), 0);
    EXPECT_EQ(repository.upload(UploadRepository::noLimit, true), 1);
    // Resources form the outer loop and contexts the inner one: a reaches both contexts before b
    // is started.
    const std::vector<std::string> up = {"a up 0 free", "a up 1 free", "b up 0 free", "b up 1 free"};
    EXPECT_EQ(journal, up);
    // One bit per context, in the order they were added: 1 for context 0 plus 2 for context 1
    // gives 3.
    EXPECT_EQ(repository.getDoneBits(0), 3);
    EXPECT_EQ(repository.getDoneBits(1), 3);
    // Done is done: a second call uploads nothing.
    EXPECT_EQ(repository.upload(UploadRepository::noLimit, false), 1);
    EXPECT_EQ(journal.size(), 4u);

    journal.clear();
    EXPECT_EQ(repository.removeFrom(UploadRepository::noLimit), 1);
    const std::vector<std::string> down = {"a down 0", "a down 1", "b down 0", "b down 1"};
    EXPECT_EQ(journal, down);
    EXPECT_EQ(repository.getDoneBits(0), 0);
    EXPECT_EQ(repository.getDoneBits(1), 0);
}

TEST_F(UploadRepositoryTest, AZeroBudgetUploadsOnePerCall)
{
    repository.addGraphicsContext(context(0));
    repository.add(a);
    repository.add(b);
    EXPECT_EQ(repository.upload(SmallTime(0), false), 0);
    EXPECT_EQ(journal, std::vector<std::string>{"a up 0"});
    // This call uploads the last pending resource and still returns 0, because the result tells
    // whether the call found nothing left, not whether it finished the work.
    EXPECT_EQ(repository.upload(SmallTime(0), false), 0);
    EXPECT_EQ(journal.size(), 2u);
    // The first call that finds nothing pending says done.
    EXPECT_EQ(repository.upload(SmallTime(0), false), 1);
    EXPECT_EQ(journal.size(), 2u);

    // Removal keeps the same pace: two calls take one resource each and return 0, the third finds
    // nothing and returns 1.
    EXPECT_EQ(repository.removeFrom(SmallTime(0)), 0);
    EXPECT_EQ(repository.removeFrom(SmallTime(0)), 0);
    EXPECT_EQ(repository.removeFrom(SmallTime(0)), 1);
    EXPECT_EQ(journal.back(), "b down 0");
    EXPECT_EQ(journal.size(), 4u);
}

TEST_F(UploadRepositoryTest, SwapExchangesEverything)
{
    // The two sides differ in contexts, resource and done bits, so a member left out of the swap
    // would be noticed.
    UploadRepository other;
    repository.addGraphicsContext(context(0));
    repository.add(a);
    repository.upload(UploadRepository::noLimit, false);
    other.addGraphicsContext(context(1));
    other.addGraphicsContext(context(2));
    other.add(b);
    repository.swap(other);
    ASSERT_EQ(repository.getContextCount(), 2);
    EXPECT_EQ(repository.getContext(1), &context(2));
    ASSERT_EQ(repository.getResourceCount(), 1);
    EXPECT_EQ(repository.getResource(0), &b);
    // b was never uploaded, so its bits are 0, while a takes its bit for context 0 along to the
    // other repository.
    EXPECT_EQ(repository.getDoneBits(0), 0);
    ASSERT_EQ(other.getContextCount(), 1);
    EXPECT_EQ(other.getResource(0), &a);
    EXPECT_EQ(other.getDoneBits(0), 1);

    // Resources and contexts are emptied separately: dropping the resources leaves the context in
    // the list.
    other.removeAllResources();
    EXPECT_EQ(other.getResourceCount(), 0);
    EXPECT_EQ(other.getContextCount(), 1);
    repository.removeAllGraphicsContexts();
    EXPECT_EQ(repository.getContextCount(), 0);
}

TEST_F(UploadRepositoryTest, ANinthContextStops)
{
    for (int i = 0; i < UploadRepository::maxContexts; ++i)
        repository.addGraphicsContext(context(i));
    // Slots 0 to 7 have filled the repository; slot 8 is the spare one.
    EXPECT_DEATH(repository.addGraphicsContext(context(8)), "more than eight graphics contexts");
}

TEST(FlowManagerContextsTest, AFifthContextStops)
{
    Qv::FlowManager manager;
    for (int i = 0; i < Qv::FlowManager::maxContexts; ++i)
        manager.addGraphicsContext(context(i));
    // One call to the manager lists the context in both its uploading and its current repository.
    // The manager's limit of four is below the repository's own eight, so its own check is the one
    // that stops.
    EXPECT_EQ(manager.getUploadingRepository().getContextCount(), 4);
    EXPECT_EQ(manager.getCurrentRepository().getContext(3), &context(3));
    EXPECT_DEATH(manager.addGraphicsContext(context(4)), "more than four graphics contexts");
    // The stop happened in the child process, so here the manager still holds its four contexts.
    manager.removeAllGraphicsContexts();
    EXPECT_EQ(manager.getCurrentRepository().getContextCount(), 0);
}

} // namespace
