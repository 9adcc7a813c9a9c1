// Avatar pictures from a local HTTPS graph host into the bounded texture
// cache: decoding and padding (PNG and JPEG only; damaged replies of other
// decoders' known faults end as no picture), the failures that leave a texture empty, the
// cache's limits and eviction, the avatar setting against the network type.
// No graphics context here: the padded pixels are read from the texture
// object's own buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "Process/Facebook/AvatarTextures.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "_linux/systeminfo.h"
#include "avatarpictures.h"
#include "net.h"
#include "render/texture.h"
#include "socialfixture.h"
#include "support/net/testserver.h"
#include "support/testsupport.h"

namespace {

// Opaque red, the top-left pixel white at half alpha.
std::string Png(int width, int height)
{
    return avatartest::Png(width, height, {200, 0, 0, 255}, {255, 255, 255, 128});
}

// The header says PNG whatever the body is, also for the JPEG, PNM and PSD samples further down,
// so a refusal of those has to come from their bytes.
zztest::ScriptedReply Reply(const std::string& body, int status = 200)
{
    zztest::ScriptedReply r;
    r.status = status;
    r.body = body;
    r.headers = {{"Content-Type", "image/png"}};
    return r;
}

// The texture manager and the URL driver outlive a single test, so the cache is cleared on either
// side of it, and the forced network type is saved and put back.
class AvatarTextures : public socialtest::SocialFixture {
protected:
    void SetUp() override
    {
        SocialFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the rest of this
        // one has to be left by hand.
        if (HasFatalFailure())
            return;
        m_SavedType = Qv::getForcedNetworkType();
        ASSERT_TRUE(Qv::setForcedNetworkType(2));
        PlatformLib::Online::Get()->UpdateNetworkType();
        userProfile.m_Facebook.socialState = 2;
        m_Server.reset(new zztest::TestServer(true));
        ASSERT_TRUE(m_Server->isRunning());
        // The driver must know the local server's certificate authority before the first download,
        // or the request fails as it does at the end of the untrusted-host test.
        cUrlDriver::Get().SetCaFile(Qv::PureString(m_Server->caFile().c_str()));
        ASSERT_TRUE(cFacebookGetAvatarProcess::SetGraphHost(Qv::PureString(m_Server->origin().c_str())));
        Manager().Clear();
        // The manager hears of network changes once it has started, as it
        // has in the running program: the first test of a program makes it.
        ASSERT_TRUE(StepUntil([] { return Manager().GetState() == PlatformLib::eProcessState::Work; }));
        // The manager works out here, from socialState and the network type, whether it may
        // download.
        Manager().CheckEnabled();
        ASSERT_TRUE(Manager().IsEnabled());
    }
    void TearDown() override
    {
        // The order matters: entries go first, then frames run until the driver has no transfer
        // left, then the host and the certificate file change. The server goes last, so a late
        // transfer still finds it.
        Manager().Clear();
        StepUntil([] { return cUrlDriver::Get().GetActiveCount() == 0; });
        cFacebookGetAvatarProcess::SetGraphHost(Qv::PureString(""));
        cUrlDriver::Get().SetCaFile(Qv::PureString(""));
        userProfile.m_Facebook.socialState = 2;
        Qv::setForcedNetworkType(m_SavedType);
        PlatformLib::Online::Get()->UpdateNetworkType();
        SocialFixture::TearDown();
        m_Server.reset();
    }

    static cAvatarTextureManager& Manager() { return *cAvatarTextureManager::Get(); }

    // Holding the returned pointer is what makes a picture "shown"; once it is dropped, the entry
    // is idle and may be evicted. Class 1 asks the host for 256 by 256 pixels, class 2 for 64 by
    // 64.
    Qv::SharedPointer<TextureObject> Icon(const char* id, int sizeClass = 1)
    {
        return TextureManager::Get()->GetAvatarIconTexture(Qv::PureString(id), sizeClass);
    }
    // The address is compared and never followed, so the texture may already have been released.
    // Null means that the cache has no entry for it, as for a sixteenth shown picture.
    AvatarTextureProcess* EntryOf(const TextureObject* texture)
    {
        for (int i = 0; i < Manager().GetEntryCount(); ++i)
            if (Manager().GetEntry(i)->m_Texture.get() == texture)
                return Manager().GetEntry(i);
        return nullptr;
    }
    // Steps until the entry of the texture has filled it or failed.
    bool Settled(const TextureObject* texture)
    {
        // The entry is looked up anew in each step, since it may leave the cache between frames.
        // True does not mean success: Ended covers failures, so HasError or the error code has to
        // be checked afterwards.
        return StepUntil([&] {
            AvatarTextureProcess* e = EntryOf(texture);
            return e && (e->GetState() == PlatformLib::eProcessState::Work || Ended(e));
        });
    }
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> out;
        for (const zztest::RecordedRequest& r : m_Server->requests())
            out.push_back(r.path + "?" + r.query);
        return out;
    }

    std::unique_ptr<zztest::TestServer> m_Server;
    int m_SavedType = -1;
};

// The square takes the picture's longer side, 200, not the 256 asked for. The 100 rows are
// centred: (200 - 100) / 2 = 50 empty rows on either side, the picture in rows 50 to 149.
TEST_F(AvatarTextures, APictureIsDecodedPremultipliedAndPaddedIntoASquare)
{
    m_Server->script("/1001/picture", Reply(Png(200, 100)));
    Qv::SharedPointer<TextureObject> texture = Icon("1001");
    ASSERT_TRUE(Settled(texture.get()));
    AvatarTextureProcess* entry = EntryOf(texture.get());
    ASSERT_FALSE(entry->HasError());
    EXPECT_EQ(Paths(), std::vector<std::string>{"/1001/picture?type=square&width=256&height=256"});

    ASSERT_NE(texture->GetTexture(), nullptr);
    EXPECT_EQ(texture->GetTexture()->m_width, 200);
    EXPECT_EQ(texture->GetTexture()->m_height, 200);
    EXPECT_EQ(texture->GetTexture()->m_mipCount, 1);
    ASSERT_EQ(texture->GetPixelsSize(), 200 * 200 * 4);
    const Qv::u8* pixels = texture->GetPixels();
    // Rows follow each other without gaps, four bytes a pixel, so the picture's first pixel (0,
    // 50) starts at byte 50 * 200 * 4 = 40000.
    auto at = [&](int x, int y) { return pixels + (size_t(y) * 200 + size_t(x)) * 4; };
    // 50 transparent rows above and below, the picture between.
    for (int y : {0, 49, 150, 199})
        for (int x : {0, 100, 199})
            EXPECT_EQ(at(x, y)[3], 0) << x << "," << y;
    EXPECT_EQ(std::vector<int>(at(5, 50), at(5, 50) + 4), (std::vector<int>{200, 0, 0, 255}));
    EXPECT_EQ(std::vector<int>(at(199, 149), at(199, 149) + 4), (std::vector<int>{200, 0, 0, 255}));
    // Premultiplied: white at half alpha.
    EXPECT_EQ(std::vector<int>(at(0, 50), at(0, 50) + 4), (std::vector<int>{128, 128, 128, 128}));

    // Asked again: the same texture, no second download.
    EXPECT_EQ(Icon("1001").get(), texture.get());
    EXPECT_EQ(Paths().size(), 1u);
}

// Damaged replies that once reached a decoder unfit for untrusted input.
const char* const kDamagedReplies[] = {
    "jpeg-huffman-counts-overflow-avatar.jpg", "png-first-idat-null-getn.png", "png-idat-length-1.8GB-alloc.png",
    "pnm-16bit-to-8bit-heap-overflow.pnm", "psd-unpremultiply-float-to-uchar-overflow.psd",
};

std::string DamagedReply(const char* name)
{
    return zztest::readFile(std::string(ZZ_TEST_DATA_DIR "/avatars/") + name);
}

// stb may hand over a file in several pieces, so the callback appends to the string behind the
// context pointer instead of replacing it.
void AppendBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// A picture of one colour in another file format of stb's writer.
std::string Written(char format, int width, int height)
{
    const std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4, 200);
    std::string out;
    // Any other letter leaves the string empty.
    switch (format) {
    case 'j': stbi_write_jpg_to_func(&AppendBytes, &out, width, height, 4, rgba.data(), 90); break;
    case 'b': stbi_write_bmp_to_func(&AppendBytes, &out, width, height, 4, rgba.data()); break;
    case 't': stbi_write_tga_to_func(&AppendBytes, &out, width, height, 4, rgba.data()); break;
    }
    return out;
}

TEST(AvatarDecoding, OnlyWholePngAndJpegPicturesWithinTheSideDecode)
{
    struct Case {
        std::string what;
        std::string bytes;
        int width; // 0: no picture
    };
    // The two cases over the side exceed 64 by one pixel, once in width and once in height. The
    // PNG cut at 60 bytes keeps its signature (8 bytes) and header chunk (25 bytes), so its size
    // can be read and the incomplete data after that must stop it.
    std::vector<Case> cases = {
        {"png", Png(30, 20), 30},
        {"jpeg", Written('j', 17, 9), 17},
        {"png over the side", Png(65, 2), 0},
        {"jpeg over the side", Written('j', 2, 65), 0},
        {"png cut short", Png(30, 20).substr(0, 60), 0},
        {"jpeg cut short", Written('j', 17, 9).substr(0, 200), 0},
        {"png signature only", Png(30, 20).substr(0, 8), 0},
        {"bmp", Written('b', 4, 4), 0},
        {"tga", Written('t', 4, 4), 0},
    };
    for (const char* name : kDamagedReplies) {
        cases.push_back({name, DamagedReply(name), 0});
        // An empty reply is no picture either, so an empty sample would pass its case without
        // testing the damage.
        ASSERT_FALSE(cases.back().bytes.empty()) << name;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatformLib::DecodedPNG picture;
        std::string reason;
        const bool decoded = cFacebookGetAvatarProcess::Decode(c.bytes.data(), c.bytes.size(), 64, picture, reason);
        EXPECT_EQ(decoded, c.width > 0) << reason;
        if (!decoded) {
            EXPECT_FALSE(reason.empty());
            EXPECT_FALSE(picture.buffer);
            continue;
        }
        EXPECT_EQ(picture.width, c.width);
        // Both formats come out with four bytes a pixel, the JPEG too, although it stores no
        // alpha. The 30 by 20 PNG fills 2400 bytes.
        EXPECT_EQ(picture.bitsPerPixel, 32);
        ASSERT_TRUE(picture.buffer);
        EXPECT_EQ(picture.buffer->GetLength(), picture.width * picture.height * 4);
    }
    // The damaged replies end as no picture, with a reason that says so.
    for (const char* name : kDamagedReplies) {
        const std::string bytes = DamagedReply(name);
        PlatformLib::DecodedPNG picture;
        std::string reason;
        EXPECT_FALSE(cFacebookGetAvatarProcess::Decode(bytes.data(), bytes.size(), 2048, picture, reason));
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test; the rest of the reason may differ by sample.
        EXPECT_EQ(reason.rfind("the reply is not a picture", 0), 0u) << name << ": " << reason;
    }
}

TEST_F(AvatarTextures, BadRepliesFailWithoutATextureAndAreAskedForAgainLater)
{
    struct Case {
        std::string id;
        zztest::ScriptedReply reply;
    };
    zztest::ScriptedReply huge = Reply(std::string(6 << 20, 'x'));
    // Case 16 carries a whole picture, so its failure comes from the status 404 alone.
    std::vector<Case> cases = {
        {"11", Reply(Png(1, 40000))},
        {"12", huge},
        {"13", Reply(Png(64, 64).substr(0, 60))},
        {"14", Reply("GIF89a not really")},
        {"15", Reply("")},
        {"16", Reply(Png(64, 64), 404)},
    };
    // Six cases are already there when the first id is built, so these get 26 to 30. Eviction
    // stops at ten entries, so the eleventh pushes none out and those of 13 and 16 are still there
    // afterwards.
    for (const char* name : kDamagedReplies)
        cases.push_back({std::to_string(20 + cases.size()), Reply(DamagedReply(name))});
    for (const Case& c : cases)
        m_Server->script("/" + c.id + "/picture", c.reply);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Qv::SharedPointer<TextureObject> texture = Icon(c.id.c_str());
        ASSERT_TRUE(Settled(texture.get()));
        AvatarTextureProcess* entry = EntryOf(texture.get());
        EXPECT_EQ(entry->GetErrorCode(), -1);
        EXPECT_EQ(texture->GetTexture(), nullptr);
        EXPECT_EQ(texture->GetPixels(), nullptr);
    }
    // A reply that is no picture is not asked for again in this run.
    const size_t asked = Paths().size();
    Qv::SharedPointer<TextureObject> bad = Icon("13");
    // Ten frames give a repeated request time to reach the server before the counts are compared.
    Steps(10);
    EXPECT_EQ(Paths().size(), asked);
    EXPECT_EQ(bad->GetTexture(), nullptr);
    // A failed request is asked for again, into the same texture.
    m_Server->script("/16/picture", Reply(Png(64, 64)));
    // The loop's own pointers are gone, so the entry is found by its id. It holds the texture
    // itself, which is why the same address is expected below.
    const AvatarTextureProcess* failed = nullptr;
    for (int i = 0; i < Manager().GetEntryCount(); ++i)
        if (Manager().GetEntry(i)->m_PictureID == Qv::PureString("16"))
            failed = Manager().GetEntry(i);
    ASSERT_NE(failed, nullptr);
    ASSERT_TRUE(Ended(failed));
    const TextureObject* before = failed->m_Texture.get();
    Qv::SharedPointer<TextureObject> again = Icon("16");
    EXPECT_EQ(again.get(), before);
    // Settled would also accept an entry that has ended, so this waits for Work alone and cannot
    // stop at the old failure.
    ASSERT_TRUE(StepUntil([&] {
        const AvatarTextureProcess* e = EntryOf(again.get());
        return e && e->GetState() == PlatformLib::eProcessState::Work;
    }));
    EXPECT_FALSE(EntryOf(again.get())->HasError());
    EXPECT_EQ(Paths().size(), asked + 1);
    ASSERT_NE(again->GetTexture(), nullptr);
    EXPECT_EQ(again->GetTexture()->m_width, 64);
}

TEST_F(AvatarTextures, NothingIsAskedForAnIdThatIsNotDecimalNorFromAnUntrustedHost)
{
    m_Server->script("/1001/picture", Reply(Png(8, 8)));
    // The path of 1001 is scripted, so an id such as "1001/picture?x=" that slipped through could
    // fetch a real picture instead of failing.
    for (const char* id : {"12a", "../1001", "", "1001/picture?x="}) {
        SCOPED_TRACE(id);
        Qv::SharedPointer<TextureObject> texture = Icon(id);
        ASSERT_TRUE(Settled(texture.get()));
        EXPECT_TRUE(EntryOf(texture.get())->HasError());
    }
    EXPECT_TRUE(Paths().empty());
    // The graph host is https only.
    EXPECT_FALSE(cFacebookGetAvatarProcess::SetGraphHost(Qv::PureString("http://127.0.0.1")));
    // A host address with its own query is refused too: a picture path put behind it would become
    // part of that query.
    EXPECT_FALSE(cFacebookGetAvatarProcess::SetGraphHost(Qv::PureString("https://h/x?y")));
    // A certificate from an authority the program does not trust.
    cUrlDriver::Get().SetCaFile(Qv::PureString(""));
    Qv::SharedPointer<TextureObject> texture = Icon("1001");
    ASSERT_TRUE(Settled(texture.get()));
    EXPECT_TRUE(EntryOf(texture.get())->HasError());
    EXPECT_EQ(texture->GetTexture(), nullptr);
}

TEST_F(AvatarTextures, TheCacheKeepsFifteenShownPicturesAndEvictsTheLeastRecentlyUsedIdleOne)
{
    std::vector<Qv::SharedPointer<TextureObject>> shown;
    for (int i = 0; i < 16; ++i) {
        const std::string id = std::to_string(100 + i);
        m_Server->script("/" + id + "/picture", Reply(Png(4, 4)));
        shown.push_back(Icon(id.c_str()));
        // The sixteenth call also returns a texture object; it has no cache entry and stays empty.
        ASSERT_TRUE(shown.back());
    }
    EXPECT_EQ(Manager().GetEntryCount(), 15);
    EXPECT_EQ(EntryOf(shown[15].get()), nullptr) << "the sixteenth is not cached";
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(Settled(shown[size_t(i)].get()));
    // A request under way may reach the server a little after its entry works.
    EXPECT_TRUE(StepUntil([&] { return Paths().size() >= 15u; }));
    // The wait above accepts more than fifteen, so this exact count is what shows that the
    // sixteenth picture was not requested.
    EXPECT_EQ(Paths().size(), 15u);
    EXPECT_EQ(shown[15]->GetTexture(), nullptr);

    // Shown pictures are never evicted: one no longer shown makes room.
    shown[3] = Qv::SharedPointer<TextureObject>();
    m_Server->script("/300/picture", Reply(Png(4, 4)));
    Qv::SharedPointer<TextureObject> next = Icon("300");
    EXPECT_NE(EntryOf(next.get()), nullptr);
    EXPECT_EQ(Manager().GetEntryCount(), 15);

    // Eleven pictures, "a" and "b" no longer shown, "a" asked for after
    // "b": the next new picture evicts "b" only (cleaning stops at ten).
    Manager().Clear();
    shown.clear();
    for (int i = 0; i < 11; ++i) {
        const std::string id = std::to_string(400 + i);
        m_Server->script("/" + id + "/picture", Reply(Png(4, 4)));
        shown.push_back(Icon(id.c_str()));
        ASSERT_TRUE(Settled(shown.back().get()));
    }
    // Plain pointers do not count as showing a picture once the shared ones are dropped.
    const TextureObject* a = shown[7].get();
    const TextureObject* b = shown[2].get();
    Steps(2);
    // The result is dropped at once: asking counts as a use, later than that of 402 because of the
    // frames before it, but does not keep the picture shown.
    Icon("407");
    shown[7] = Qv::SharedPointer<TextureObject>();
    shown[2] = Qv::SharedPointer<TextureObject>();
    m_Server->script("/500/picture", Reply(Png(4, 4)));
    Qv::SharedPointer<TextureObject> newest = Icon("500");
    // Evicting 402 brings eleven entries down to ten, and the new one makes eleven again. 407 is
    // idle as well but was used later, so it stays.
    EXPECT_EQ(Manager().GetEntryCount(), 11);
    EXPECT_NE(EntryOf(a), nullptr);
    EXPECT_EQ(EntryOf(b), nullptr);
}

TEST_F(AvatarTextures, ModeOneWaitsOnMobileDataAndStartsTheWaitingEntriesBackOnWiFi)
{
    m_Server->script("/1001/picture", Reply(Png(8, 8)));
    userProfile.m_Facebook.socialState = 1;
    ASSERT_TRUE(Qv::setForcedNetworkType(255));
    PlatformLib::Online::Get()->UpdateNetworkType();
    EXPECT_FALSE(Manager().IsEnabled());
    Qv::SharedPointer<TextureObject> texture = Icon("1001");
    Steps(10);
    // While the manager is off the entry is made and cached, but its process is not started.
    EXPECT_EQ(EntryOf(texture.get())->GetState(), PlatformLib::eProcessState::None);
    EXPECT_TRUE(Paths().empty());

    ASSERT_TRUE(Qv::setForcedNetworkType(2));
    PlatformLib::Online::Get()->UpdateNetworkType();
    // No CheckEnabled call is needed here: the manager hears of the network change from the
    // update, and the waiting entry starts without a second Icon call.
    EXPECT_TRUE(Manager().IsEnabled());
    ASSERT_TRUE(Settled(texture.get()));
    EXPECT_EQ(Paths().size(), 1u);
    ASSERT_NE(texture->GetTexture(), nullptr);

    // Mode 0: never.
    userProfile.m_Facebook.socialState = 0;
    TextureManager::Get()->CheckEnabled();
    EXPECT_FALSE(Manager().IsEnabled());
}

TEST_F(AvatarTextures, SizeClassesAreSeparateAndThePlayersOwnPictureIsAlwaysClassOne)
{
    m_Server->script("/1001/picture", Reply(Png(8, 8)));
    m_Server->script("/5005/picture", Reply(Png(8, 8)));
    Qv::SharedPointer<TextureObject> big = Icon("5005", 1);
    Qv::SharedPointer<TextureObject> small = Icon("5005", 2);
    EXPECT_NE(big.get(), small.get());
    ASSERT_TRUE(Settled(big.get()));
    ASSERT_TRUE(Settled(small.get()));

    // The player (game-server user 77, social user 1001) and a friend.
    const PlatformLib::OnlineID saved = net.m_GameServerUser;
    net.m_GameServerUser = PlatformLib::OnlineID(Qv::PureString("77"), 77);
    Session().SetLoginForTest(Qv::PureString("1001"), Qv::PureString("Ada"), Qv::PureString("tok"));
    Friends().AddFriendForTest(PlatformLib::OnlineID(55), Qv::PureString("Bo"));
    // Friends are looked up by game-server id, here 55, but pictures are fetched by social id, so
    // the new friend, last in the list, needs one.
    Friends().GetFriend(Friends().GetFriendCount() - 1).m_SocialID = Qv::String("5005");
    Qv::SharedPointer<TextureObject> own = TextureManager::Get()->GetFriendAvatarTexture(PlatformLib::OnlineID(77), 2);
    ASSERT_TRUE(Settled(own.get()));
    EXPECT_EQ(EntryOf(own.get())->m_SizeClass, 1);
    // Asking by friend and asking by social id lead to the same entry, so no further download
    // starts.
    EXPECT_EQ(TextureManager::Get()->GetFriendAvatarTexture(PlatformLib::OnlineID(55), 2).get(), small.get());
    Qv::SharedPointer<TextureObject> stranger =
        TextureManager::Get()->GetFriendAvatarTexture(PlatformLib::OnlineID(66), 1);
    // 66 is neither the player nor a friend, so the caller gets an empty texture and the cache
    // takes no entry.
    EXPECT_EQ(EntryOf(stranger.get()), nullptr);
    EXPECT_EQ(stranger->GetTexture(), nullptr);
    net.m_GameServerUser = saved;

    std::vector<std::string> paths = Paths();
    // Several downloads may be under way together, so their order at the server is not fixed.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/1001/picture?type=square&width=256&height=256",
                                               "/5005/picture?type=square&width=256&height=256",
                                               "/5005/picture?type=square&width=64&height=64"}));
}

} // namespace
