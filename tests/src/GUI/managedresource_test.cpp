// The managed graphics resources: the upload protocol of one resource and
// the handler's list.
#include <gtest/gtest.h>

#include <string>

#include "GUI/GUIManagedGraphicsResource.h"

namespace {

// The tests append upload and removal callbacks here as letter pairs, such as "Ua" for an upload
// of a, so that one comparison checks both how often a callback ran and in which order. Upload and
// RemoveFrom reach the overrides below only when the uploaded mark changes, whether called on a
// resource or through the handler's list. The string is shared by the tests, so each one clears it
// before it acts.
std::string gCalls;

class Recorder : public cGUIManagedGraphicsResource {
public:
    explicit Recorder(char id) : m_Id(id) {}
    void AddRenderableTo(Qv::Fp::Scene*) override {}
    void Release() override {}
    void OnUpload(Qv::GraphicsContext&) override { gCalls += std::string("U") + m_Id; }
    void OnRemoveFrom(Qv::GraphicsContext&) override { gCalls += std::string("R") + m_Id; }
    char m_Id;
};

} // namespace

TEST(ManagedResourceTest, UploadAndRemoveFollowTheUploadedMark)
{
    gCalls.clear();
    Recorder a('a');
    Qv::GraphicsContext& context = *reinterpret_cast<Qv::GraphicsContext*>(&a); // never dereferenced
    EXPECT_TRUE(a.Upload(context));
    EXPECT_TRUE(a.Upload(context)) << "true when already uploaded too";
    EXPECT_TRUE(a.IsUploaded());
    EXPECT_FALSE(a.RemoveFrom(context));
    EXPECT_FALSE(a.RemoveFrom(context));
    EXPECT_FALSE(a.IsUploaded());
    EXPECT_EQ(gCalls, "UaRa");
}

TEST(ManagedResourceTest, HandlerUploadsInOrderAndUnlinksFromAnywhere)
{
    gCalls.clear();
    Recorder a('a'), b('b'), c('c'), stranger('s');
    Qv::GraphicsContext& context = *reinterpret_cast<Qv::GraphicsContext*>(&a);
    cGUIManagedGraphicsResourceHandler handler;
    handler.Add(&a);
    handler.Add(&b);
    handler.Add(&c);
    handler.Add(&b); // once only
    handler.Add(nullptr);
    EXPECT_EQ(handler.getCount(), 3);
    handler.Remove(&b);
    handler.Remove(&stranger); // not in the list: nothing happens
    handler.Remove(nullptr);
    EXPECT_EQ(handler.getCount(), 2);
    handler.Upload(context);
    EXPECT_EQ(gCalls, "UaUc");
    handler.Add(&b);
    handler.Upload(context);
    // b was unlinked before the first upload and so has no mark yet; a and c keep theirs and are
    // passed over.
    EXPECT_EQ(gCalls, "UaUcUb") << "only what is not uploaded";
}
