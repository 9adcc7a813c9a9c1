// The user channel's requests, read back with the local game server's own
// decoders, and its replies, made by the server's encoders and cut short at
// every byte: no read goes past the bytes, a missing result is
// InvalidPacket, optional fields keep their initial values, and long values
// are cut to the places they go to.
#include <gtest/gtest.h>

#include <string>

#include "Process/PlatformLib/Net/GameServerUserMessages.h"
#include "wire.h"
#include "net_test_text.h"

using namespace PlatformLib;
namespace gs = GameServerTool;

namespace {

using net_test::Text;

// The length is passed along with the pointer, so the text keeps its full size whatever bytes it
// holds.
Qv::String Q(const std::string& s)
{
    return Qv::String(s.data(), static_cast<int>(s.size()));
}

// One fixed device serves all the request tests, so the decoders' expected platform, id and
// language come from here. The eight bytes of the id all differ, so a dropped or swapped byte on
// the wire would fail the comparison.
GameServerDeviceInfo Device()
{
    GameServerDeviceInfo device;
    device.m_Platform = eGSPlatform_iOS;
    device.m_DeviceID = 0x1122334455667788ull;
    device.m_Language = "us-en";
    return device;
}

// The bytes written after the command byte, which the request checks first.
template<class F>
std::string Written(Qv::u8 command, F&& write)
{
    WriteBuffer out;
    write(out);
    const std::string bytes(out.GetData(), static_cast<size_t>(out.GetLength()));
    EXPECT_FALSE(bytes.empty());
    // The expectation above records the failure but does not stop the helper, and substr(1) on an
    // empty string would throw, so an empty result goes back as it is.
    if (bytes.empty())
        return bytes;
    EXPECT_EQ(static_cast<Qv::u8>(bytes[0]), command);
    // The server's decoders take the fields alone, so the command byte is dropped once it has been
    // compared.
    return bytes.substr(1);
}

// A reply body from the server's encoder without its channel id.
ReadBuffer ReplyReader(const std::string& bodyWithChannel, size_t cut = std::string::npos)
{
    std::string body = bodyWithChannel.substr(1);
    // The cut counts bytes after the channel id: 0 leaves an empty body and 1 leaves the result
    // byte alone. The default npos is never below the size, so it keeps the whole body.
    if (cut < body.size())
        body.resize(cut);
    // The body is a local string that ends with this call, so the reader is given a buffer made
    // from it instead of a pointer into it.
    return ReadBuffer(DataBuffer::Copy(body.data(), static_cast<int>(body.size())));
}

TEST(GameServerUserRequests, SetTitleDecodesOnTheServer)
{
    const std::string fields =
        Written(eUserChannelCommand_SetTitle, [](WriteBuffer& out) { WriteSetTitleRequest(out, "title-1", Device()); });
    gs::SetTitleRequest decoded;
    ASSERT_TRUE(gs::decodeSetTitle(fields, decoded));
    EXPECT_EQ(decoded.titleId, "title-1");
    // The device was set to eGSPlatform_iOS, and 5 is the number this has to become on the wire.
    EXPECT_EQ(decoded.platform, 5);
    EXPECT_EQ(decoded.deviceId, 0x1122334455667788ull);
    EXPECT_EQ(decoded.language, "us-en");
}

// Each text field gets a value of its own apart from the shared device data, so two fields written
// in the wrong order would show up as swapped values after decoding.
TEST(GameServerUserRequests, RegisterDecodesOnTheServer)
{
    GameServerRegisterRequest request;
    request.m_UserName = "Guest42";
    request.m_TitleID.set("title-1");
    request.m_AuthType = eGameServerAuthenticationType_DeviceID;
    request.m_AuthID = "42";
    request.m_AuthPassword = "pw";
    request.m_AuthInfo = Q(std::string(300, 'j')); // over a one-byte length
    request.m_ClientFlag = true;
    const std::string fields =
        Written(eUserChannelCommand_Register, [&](WriteBuffer& out) { WriteRegisterRequest(out, request, Device()); });
    gs::RegisterRequest decoded;
    ASSERT_TRUE(gs::decodeRegister(fields, decoded));
    // The test sets no version in the request, so the 16 has to come from the library's side.
    EXPECT_EQ(decoded.version, 16);
    EXPECT_EQ(decoded.userName, "Guest42");
    EXPECT_EQ(decoded.titleId, "title-1");
    // This is the wire number of eGameServerAuthenticationType_DeviceID, compared as a plain
    // number because the server's tool decodes into its own types.
    EXPECT_EQ(decoded.authType, 9);
    EXPECT_EQ(decoded.authId, "42");
    EXPECT_EQ(decoded.authPassword, "pw");
    EXPECT_EQ(decoded.authInfo, std::string(300, 'j'));
    EXPECT_EQ(decoded.platform, 5);
    EXPECT_EQ(decoded.clientFlag, 1);
}

TEST(GameServerUserRequests, SigninDecodesOnTheServerWithTheMetricVersionInTwoBytes)
{
    GameServerSigninRequest request;
    request.m_MetricVersion = 3589;
    request.m_TitleID.set("title-1");
    request.m_TitleVersion = "1.0";
    request.m_UserID = 99;
    request.m_UserKey = "key";
    request.m_UserName.set("Guest42");
    request.m_AuthID.set("42");
    request.m_SigninAuthType = eGameServerAuthenticationType_Qan;
    request.m_OneShotFlag = true;
    const std::string fields =
        Written(eUserChannelCommand_Signin, [&](WriteBuffer& out) { WriteSigninRequest(out, request, Device()); });
    // The check stops the test before the two metric version bytes are cut out of fields too short
    // to hold them.
    ASSERT_GE(fields.size(), 3u);
    // One byte comes before the metric version, which goes out high byte first: 3589 is 14 * 256 +
    // 5, so the bytes are 0x0E and 0x05.
    EXPECT_EQ(fields.substr(1, 2), std::string("\x0E\x05"));
    gs::SigninRequest decoded;
    ASSERT_TRUE(gs::decodeSignin(fields, decoded));
    EXPECT_EQ(decoded.version, 16);
    EXPECT_EQ(decoded.metricVersion, 3589);
    EXPECT_EQ(decoded.titleId, "title-1");
    EXPECT_EQ(decoded.titleVersion, "1.0");
    EXPECT_EQ(decoded.userId, 99u);
    EXPECT_EQ(decoded.userKey, "key");
    EXPECT_EQ(decoded.userName, "Guest42");
    EXPECT_EQ(decoded.authId, "42");
    EXPECT_EQ(decoded.deviceId, 0x1122334455667788ull);
    EXPECT_EQ(decoded.platform, 5);
    EXPECT_EQ(decoded.language, "us-en");
    EXPECT_EQ(decoded.authType, 7);
    // The client flag was left unset while the one-shot flag was set, so expecting 0 here and 1 on
    // the next line also shows that the two are not swapped.
    EXPECT_EQ(decoded.clientFlag, 0);
    EXPECT_EQ(decoded.oneShot, 1);

    // The default metric version, -1, goes out as its low 16 bits.
    request.m_MetricVersion = -1;
    const std::string minusOne =
        Written(eUserChannelCommand_Signin, [&](WriteBuffer& out) { WriteSigninRequest(out, request, Device()); });
    EXPECT_EQ(minusOne.substr(1, 2), std::string("\xff\xff"));
}

// The values are followed from the place they are stored in, through the writer, to the server's
// decoder, because a text can be cut at more than one of these stages.
TEST(GameServerUserRequests, LongValuesAreCutToTheirPlaces)
{
    const std::string longTitle(100, 't');
    const std::string fields = Written(eUserChannelCommand_SetTitle,
                                       [&](WriteBuffer& out) { WriteSetTitleRequest(out, Q(longTitle), Device()); });
    gs::SetTitleRequest setTitle;
    ASSERT_TRUE(gs::decodeSetTitle(fields, setTitle));
    // The title goes in at 100 bytes and comes out of the decoder at 64, the same length that
    // set() keeps in the sign-in request below.
    EXPECT_EQ(setTitle.titleId, std::string(64, 't'));

    // Name and id keep 256 bytes; the one-byte length on the wire says 255.
    GameServerSigninRequest request;
    request.m_TitleID.set(Q(longTitle));
    request.m_UserName.set(Q(std::string(400, 'n')));
    request.m_AuthID.set(Q(std::string(400, 'a')));
    // The lengths are checked before anything is written, so the cut made by set() is told apart
    // from the one made on the wire: a 400-byte name is first stored as 256 bytes and then arrives
    // as 255.
    EXPECT_EQ(request.m_TitleID.length(), 64);
    EXPECT_EQ(request.m_UserName.length(), 256);
    EXPECT_EQ(request.m_AuthID.length(), 256);
    const std::string signinFields =
        Written(eUserChannelCommand_Signin, [&](WriteBuffer& out) { WriteSigninRequest(out, request, Device()); });
    gs::SigninRequest signin;
    ASSERT_TRUE(gs::decodeSignin(signinFields, signin));
    EXPECT_EQ(signin.titleId, std::string(64, 't'));
    EXPECT_EQ(signin.userName, std::string(255, 'n'));
    EXPECT_EQ(signin.authId, std::string(255, 'a'));

    GameServerRegisterRequest reg;
    // These two fields are assigned instead of going through set(), yet the decoder must still see
    // 255 bytes of the 400, as a one-byte length can say no more.
    reg.m_UserName = Q(std::string(400, 'n'));
    reg.m_AuthID = Q(std::string(400, 'a'));
    const std::string regFields =
        Written(eUserChannelCommand_Register, [&](WriteBuffer& out) { WriteRegisterRequest(out, reg, Device()); });
    gs::RegisterRequest registered;
    ASSERT_TRUE(gs::decodeRegister(regFields, registered));
    EXPECT_EQ(registered.userName, std::string(255, 'n'));
    EXPECT_EQ(registered.authId, std::string(255, 'a'));
}

TEST(GameServerUserReplies, SetTitleFullAndCutShort)
{
    // The four bytes of the value all differ, so reading them in another order would give another
    // number.
    const std::string reply = gs::setTitleReply(0, "HU", "Budapest", 0xDEADBEEF, "hello");
    ReadBuffer full = ReplyReader(reply);
    const GameServerSetTitleReply r = ReadSetTitleReply(full);
    EXPECT_EQ(r.m_Result, eGameServerErrorCode_OK);
    EXPECT_EQ(Text(r.m_Location.GetCountry()), "HU");
    EXPECT_EQ(Text(r.m_Location.GetRegion()), "Budapest");
    EXPECT_EQ(r.m_Value, 0xDEADBEEFu);
    EXPECT_EQ(Text(r.m_Text.view()), "hello");

    // Every shorter reply reads without going past its bytes.
    for (size_t cut = 0; cut < reply.size() - 1; ++cut) {
        // The loop ends one short of the whole body, since reply.size() also counts the channel id
        // that ReplyReader drops. Each cut gets a new reader, so no position carries over from the
        // cut before.
        ReadBuffer in = ReplyReader(reply, cut);
        const GameServerSetTitleReply part = ReadSetTitleReply(in);
        EXPECT_LE(in.GetPosition(), in.GetLength()) << cut;
        // Only the result byte is required. With nothing to read the result is InvalidPacket; from
        // one byte on the server's 0 stands as OK, even where the fields after it are missing or
        // incomplete.
        EXPECT_EQ(part.m_Result, cut == 0 ? eGameServerErrorCode_InvalidPacket : eGameServerErrorCode_OK) << cut;
    }

    // The result byte alone leaves "-" and "-".
    ReadBuffer one = ReplyReader(reply, 1);
    const GameServerSetTitleReply bare = ReadSetTitleReply(one);
    EXPECT_EQ(Text(bare.m_Location.GetCountry()), "-");
    EXPECT_EQ(Text(bare.m_Location.GetRegion()), "-");
    EXPECT_EQ(bare.m_Value, 0u);
    EXPECT_TRUE(bare.m_Text.isEmpty());

    // An error code comes with the fields, which are still read.
    ReadBuffer failed = ReplyReader(gs::setTitleReply(6, "DE", "x", 7, "t"));
    const GameServerSetTitleReply err = ReadSetTitleReply(failed);
    // The 6 in the reply arrives as this code, and the value 7 checked below shows that reading
    // went on past the failed result.
    EXPECT_EQ(err.m_Result, eGameServerErrorCode_SQLError);
    EXPECT_EQ(Text(err.m_Location.GetCountry()), "DE");
    EXPECT_EQ(err.m_Value, 7u);

    // Texts over the inline places are cut there.
    ReadBuffer longer = ReplyReader(gs::setTitleReply(0, "ABCDEFG", std::string(100, 'r'), 1, std::string(200, 'x')));
    const GameServerSetTitleReply cutReply = ReadSetTitleReply(longer);
    // The first bytes are the ones kept: of seven letters the country holds four, of 100 bytes the
    // region holds 64, and of 200 bytes the text holds 128.
    EXPECT_EQ(Text(cutReply.m_Location.GetCountry()), "ABCD");
    EXPECT_EQ(cutReply.m_Location.GetRegion().length(), 64);
    EXPECT_EQ(Text(cutReply.m_Text.view()), std::string(128, 'x'));
}

TEST(GameServerUserReplies, RegisterOutcomes)
{
    // The cuts follow from the layout of the body: one result byte, eight bytes of user id, one
    // byte of key length, then the key. A cut at 8 leaves the id one byte short, 9 leaves the id
    // whole but no key length, and 12 leaves two letters of the key, "ke". Where the result turns
    // into InvalidPacket, the id and key stay 0 and empty, even at 9 where the id had arrived. The
    // reply with 64 is an error that still brings an id and a key.
    struct Case {
        std::string reply;
        size_t cut;
        eGameServerErrorCode result;
        Qv::u64 userId;
        std::string key;
    } const cases[] = {
        {gs::registerReply(0, 77, "key77"), std::string::npos, eGameServerErrorCode_OK, 77, "key77"},
        {gs::registerReply(64, 78, "key78"), std::string::npos, eGameServerErrorCode_UM_AlreadyRegistered, 78,
         "key78"},
        {gs::registerReply(67, 0, ""), std::string::npos, eGameServerErrorCode_UM_AuthenticationFailed, 0, ""},
        // Success without the id, or without the key after it.
        {gs::registerReply(0, 77, "key77"), 1, eGameServerErrorCode_InvalidPacket, 0, ""},
        {gs::registerReply(0, 77, "key77"), 8, eGameServerErrorCode_InvalidPacket, 0, ""},
        {gs::registerReply(0, 77, "key77"), 9, eGameServerErrorCode_InvalidPacket, 0, ""},
        {gs::registerReply(0, 77, "key77"), 0, eGameServerErrorCode_InvalidPacket, 0, ""},
        // A key cut short is read as far as it goes.
        {gs::registerReply(0, 77, "key77"), 12, eGameServerErrorCode_OK, 77, "ke"},
    };
    for (const Case& c : cases) {
        ReadBuffer in = ReplyReader(c.reply, c.cut);
        const GameServerRegisterReply r = ReadRegisterReply(in);
        EXPECT_EQ(r.m_Result, c.result) << c.cut;
        EXPECT_EQ(r.m_UserID, c.userId) << c.cut;
        EXPECT_EQ(Text(r.m_UserKey), c.key) << c.cut;
    }
}

// The name is optional and the result byte comes after it, so the reader has to tell from the
// number of bytes left whether a name is there at all.
TEST(GameServerUserReplies, SigninNameAndResultByte)
{
    ReadBuffer ok = ReplyReader(gs::signinReply(0, "NewName", 3));
    const GameServerSigninReply r = ReadSigninReply(ok);
    EXPECT_EQ(r.m_Result, eGameServerErrorCode_OK);
    EXPECT_TRUE(r.m_HasUserName);
    EXPECT_EQ(Text(r.m_UserName.view()), "NewName");
    EXPECT_EQ(r.m_ResultByte, 3);

    // An error with a name still carries the name.
    const std::string errorWithName = std::string("U\x42\x03" "Bob\x01", 7);
    // The seven bytes are the channel id, 0x42 (66) as the result, a name length of 3, the three
    // letters and a last result byte of 1. The literal is split before the name because B is a hex
    // digit and would otherwise be taken into the escape.
    ReadBuffer named = ReplyReader(errorWithName);
    const GameServerSigninReply e = ReadSigninReply(named);
    EXPECT_EQ(e.m_Result, eGameServerErrorCode_UM_NotRegistered);
    EXPECT_EQ(Text(e.m_UserName.view()), "Bob");
    EXPECT_EQ(e.m_ResultByte, 1);

    // The result alone, and one byte after it (too short for a name).
    ReadBuffer bare = ReplyReader(gs::signinReply(68, "", 0));
    const GameServerSigninReply b = ReadSigninReply(bare);
    EXPECT_EQ(b.m_Result, eGameServerErrorCode_UM_PlatformMismatch);
    EXPECT_FALSE(b.m_HasUserName);
    // The length 3 must be given, because the zero result byte would otherwise end the string
    // after the channel id. The single byte left after the result is taken as the result byte 9,
    // not as a name length.
    ReadBuffer oneMore = ReplyReader(std::string("U\x00\x09", 3));
    const GameServerSigninReply m = ReadSigninReply(oneMore);
    EXPECT_FALSE(m.m_HasUserName);
    EXPECT_EQ(m.m_ResultByte, 9);

    // Dropping the channel id leaves an empty body here, so there is no result to read.
    ReadBuffer empty = ReplyReader("U");
    EXPECT_EQ(ReadSigninReply(empty).m_Result, eGameServerErrorCode_InvalidPacket);
}

} // namespace
