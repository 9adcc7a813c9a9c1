/*
 * Checks an encrypted block format and the three file security levels built on it, from key
 * parsing up to the save and load jobs. The buffer tests rebuild hash and cipher with OpenSSL, so
 * a mistake shared by Encrypt and Decrypt would still show. The file tests share a fixture that
 * points the data folder at a temporary one, drops an existing System, and puts folder and file
 * key back afterwards. They save through the jobs or write crafted bytes by hand, then load and
 * compare payload, error code and text. The last test does without the fixture, as its death-test
 * children run its body again.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/ProtectedBuffer.h"
#include "Process/PlatformLib/ProtectedFile.h"
#include "Process/PlatformLib/System.h"
#include "_linux/datafolder.h"
#include "_linux/filekey.h"
#include "base/aes.h"
#include "base/filesystem.h"
#include "support/testsupport.h"

using PlatformLib::DataBuffer;
using PlatformLib::eFileErrorCodes;
using PlatformLib::eFileSecurityLevel;
using PlatformLib::Key128Bit;
using PlatformLib::LoadFileJob;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::SaveFileJob;
using PlatformLib::WriteBuffer;

namespace {

// The static is built on the first call and lives until the program ends, so the reference can be
// kept. The text holds 32 hex digits, two for each of the 16 key bytes.
const Key128Bit& ProtectedTestKey()
{
    static const Key128Bit key(Qv::PureString("000102030405060708090A0B0C0D0E0F"));
    return key;
}

// A null buffer becomes a marker text, so a refused call cannot pass for an empty payload, which
// gives an empty string. The length comes from the buffer, so zero bytes within the data survive.
std::string ProtectedTestBytes(const RCOReference<DataBuffer>& buffer)
{
    if (!buffer)
        return "<null>";
    return std::string(buffer->GetData() ? buffer->GetData() : "", static_cast<size_t>(buffer->GetLength()));
}

// The length is passed explicitly, so no terminator is needed, and a null chars() is swapped for
// an empty literal before std::string sees it.
std::string ProtectedTestText(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", static_cast<size_t>(s.length()));
}

RCOReference<DataBuffer> ProtectedTestBuffer(const std::string& bytes)
{
    return DataBuffer::Copy(bytes.data(), static_cast<int>(bytes.size()));
}

// The stored form of a Hash computed independently: the SHA-256 digest with
// each group of four bytes reversed.
std::string ProtectedTestStoredHash(const std::string& data)
{
    unsigned char digest[32];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    std::string out(32, '\0');
    // The index runs backwards inside each group of four: output byte 0 takes digest byte 3, byte
    // 3 takes digest byte 0, and byte 4 takes digest byte 7.
    for (int i = 0; i < 32; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>(digest[i / 4 * 4 + 3 - i % 4]);
    return out;
}

// Decrypts with AES-128 in CBC mode and a zero IV, and returns header, payload and padding
// together so that the raw layout can be looked at. The size of the block must be a multiple of
// 16.
std::string ProtectedTestOpenSslDecrypt(const std::string& block, const Key128Bit& key)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const unsigned char iv[16] = {};
    EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.GetBytes(), iv);
    // The block format pads with zeros and states its own length, so PKCS padding is switched off.
    // Left on, OpenSSL would hold back the last 16 bytes in the update call and then judge their
    // ending as PKCS padding.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::string out(block.size(), '\0');
    int n = 0, tail = 0;
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()));
    EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// Hex digits of either case are accepted. The rejected texts have 31 digits, 33 digits, one X
// among 32 characters, and no characters at all.
TEST(PlatformProtectedBuffer, KeysFromText)
{
    const Key128Bit key(Qv::PureString("00112233445566778899aabbccddEEFF"));
    ASSERT_TRUE(key.IsValid());
    EXPECT_EQ(key.GetBytes()[0], 0x00);
    EXPECT_EQ(key.GetBytes()[1], 0x11);
    EXPECT_EQ(key.GetBytes()[15], 0xFF);
    for (const char* bad : {"00112233445566778899AABBCCDDEEF", "00112233445566778899AABBCCDDEEFF0",
                            "0011223344556677889XAABBCCDDEEFF", ""}) {
        const Key128Bit rejected{Qv::PureString(bad)};
        EXPECT_FALSE(rejected.IsValid()) << bad;
        // A bad digit late in the text must not leave the bytes before it in the key, and Encrypt
        // has to return null rather than work with such a key.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(rejected.GetBytes()[i], 0) << bad;
        EXPECT_FALSE(DataBuffer::Encrypt("abc", 3, rejected)) << bad;
    }
}

// A block is the 52-byte header plus the payload, rounded up to a multiple of 16: 12 bytes give
// exactly 64, 0 bytes give 52 and so 64, 13 give 65 and so 80, 100 give 152 and so 160.
TEST(PlatformProtectedBuffer, BlockLayoutAgainstAnIndependentAesAndSha)
{
    struct Case {
        int payload;
        int block;
    };
    for (const Case c : {Case{12, 64}, Case{0, 64}, Case{13, 80}, Case{100, 160}}) {
        std::string payload;
        for (int i = 0; i < c.payload; ++i)
            payload += static_cast<char>('a' + i % 26);
        RCOReference<DataBuffer> block = DataBuffer::Encrypt(payload.data(), c.payload, ProtectedTestKey());
        ASSERT_TRUE(block);
        ASSERT_EQ(block->GetLength(), c.block) << c.payload;
        EXPECT_EQ(PlatformLib::GetProtectedBlockSize(c.payload), c.block);

        const std::string plain = ProtectedTestOpenSslDecrypt(ProtectedTestBytes(block), ProtectedTestKey());
        const unsigned char* p = reinterpret_cast<const unsigned char*>(plain.data());
        // The length is stored big-endian at offset 48 and counts the header too, so a payload of
        // 12 is stated as 64.
        const unsigned int length = p[48] << 24 | p[49] << 16 | p[50] << 8 | p[51];
        EXPECT_EQ(length, 52u + static_cast<unsigned>(c.payload));
        EXPECT_EQ(plain.substr(52, static_cast<size_t>(c.payload)), payload);
        // What follows the payload is zero: 15 bytes for a payload of 13, none for one of 12.
        EXPECT_EQ(plain.substr(52 + static_cast<size_t>(c.payload)), std::string(plain.size() - 52 - c.payload, '\0'));
        // The hash in the first 32 bytes covers the rest of the block up to its end, padding
        // included.
        EXPECT_EQ(plain.substr(0, 32), ProtectedTestStoredHash(plain.substr(32)));

        // And back through the runtime.
        EXPECT_EQ(ProtectedTestBytes(DataBuffer::Decrypt(block, ProtectedTestKey())), payload);
    }
}

TEST(PlatformProtectedBuffer, WrongKeyDamageAndShapeAreRejected)
{
    const std::string payload = "twelve bytes";
    RCOReference<DataBuffer> block = DataBuffer::Encrypt(payload.data(), 12, ProtectedTestKey());
    const std::string original = ProtectedTestBytes(block);

    // Decrypt gets a writable pointer here, so each attempt works on a copy and the original stays
    // intact for the next one.
    std::string copy = original;
    // Differs from the test key in the first byte only.
    const Key128Bit other(Qv::PureString("FF0102030405060708090A0B0C0D0E0F"));
    EXPECT_FALSE(DataBuffer::Decrypt(copy.data(), static_cast<int>(copy.size()), other));

    // Any changed byte, the padding included, makes the block fail.
    for (size_t i = 0; i < original.size(); ++i) {
        copy = original;
        // In CBC mode a changed byte garbles its own 16-byte block and flips the same bit in the
        // next one, so a change within the stored hash leads to a mismatch just as one in the
        // payload does.
        copy[i] = static_cast<char>(copy[i] ^ 0x01);
        EXPECT_FALSE(DataBuffer::Decrypt(copy.data(), static_cast<int>(copy.size()), ProtectedTestKey())) << i;
    }

    // Wrong sizes are refused before anything is decrypted.
    for (int size : {63, 48, 17, 0}) {
        // 63 and 17 are not multiples of 16, 48 is one but is shorter than the 52-byte header, and
        // 0 leaves no block at all.
        copy = original;
        EXPECT_FALSE(DataBuffer::Decrypt(copy.data(), size, ProtectedTestKey())) << size;
        EXPECT_EQ(copy, original) << size;
    }
    // A null reference is accepted as input and gives null back, in both directions.
    EXPECT_FALSE(DataBuffer::Decrypt(RCOReference<DataBuffer>(), ProtectedTestKey()));
    EXPECT_FALSE(DataBuffer::Encrypt(RCOReference<DataBuffer>(), ProtectedTestKey()));
}

// A block with a valid checksum whose stated plain length is the given one.
std::string ProtectedTestCraftedBlock(unsigned int statedLength, int size)
{
    // Bytes 32 to 47, the payload and the padding all keep this filler. The order of the steps
    // matters: the length must be in place before the hash, which covers it, and the hash before
    // the encryption. The size has to be a multiple of 16 with room for the 52-byte header.
    std::string plain(static_cast<size_t>(size), 'p');
    plain[48] = static_cast<char>(statedLength >> 24);
    plain[49] = static_cast<char>(statedLength >> 16);
    plain[50] = static_cast<char>(statedLength >> 8);
    plain[51] = static_cast<char>(statedLength);
    const std::string hash = ProtectedTestStoredHash(plain.substr(32));
    plain.replace(0, 32, hash);
    Qv::aes128CbcCrypt(plain.data(), size, ProtectedTestKey().GetBytes());
    return plain;
}

TEST(PlatformProtectedBuffer, StatedLengthMustFitTheBlockAndItsHeader)
{
    // 60 stated bytes less 52 for the header leave 8 bytes of payload, and the 4 bytes after them
    // count as padding.
    std::string block = ProtectedTestCraftedBlock(60, 64);
    EXPECT_EQ(ProtectedTestBytes(DataBuffer::Decrypt(block.data(), 64, ProtectedTestKey())), "pppppppp");
    // 51 is one short of the header and 65 one more than the block; 0xFFFFFFFF would turn into -1
    // if it were taken as a signed number. The checksum is right each time, so the refusal has to
    // come from the length check.
    for (unsigned int stated : {51u, 0u, 65u, 0xFFFFFFFFu}) {
        block = ProtectedTestCraftedBlock(stated, 64);
        EXPECT_FALSE(DataBuffer::Decrypt(block.data(), 64, ProtectedTestKey())) << stated;
    }
    // 52 is the smallest length allowed: a header and an empty payload, which comes back as an
    // empty buffer and not as null.
    block = ProtectedTestCraftedBlock(52, 64);
    EXPECT_EQ(ProtectedTestBytes(DataBuffer::Decrypt(block.data(), 64, ProtectedTestKey())), "");
}

TEST(PlatformProtectedBuffer, BuildingAndReadingInsideLargerBuffers)
{
    // A block built by hand inside a write buffer, then read back from the
    // middle of a message.
    RCOReference<WriteBuffer> writer(new WriteBuffer());
    // These 52 bytes hold the place of the header until Encrypt fills it in, so the call has to
    // come before the payload is written.
    writer->ReserveSpaceForEncryption();
    EXPECT_EQ(writer->GetLength(), 52);
    EXPECT_EQ(std::string(writer->GetData(), 8), "CHECKSUM");
    writer->Write(5, "hello");
    ASSERT_TRUE(writer->Encrypt(ProtectedTestKey()));
    // 52 header bytes and 5 of payload make 57, padded to 64. The write position moves along, so a
    // further write would land behind the block.
    EXPECT_EQ(writer->GetLength(), 64);
    EXPECT_EQ(writer->GetWritePosition(), 64);

    RCOReference<WriteBuffer> message(new WriteBuffer());
    message->WriteUInt32(0xABCD0123u);
    message->Write(PlatformLib::PPtr<DataBuffer>(writer.Get()));
    message->WriteUInt8(7);
    ReadBuffer reader(PlatformLib::PPtr<WriteBuffer>(message.Get()));
    EXPECT_EQ(reader.ReadUInt32(), 0xABCD0123u);
    // The block starts at offset 4 of the message, so it need not lie on a multiple of 16. The 7
    // read next shows that the position moves on by the full 64 bytes, not by the 5 of the
    // payload.
    EXPECT_EQ(ProtectedTestBytes(reader.ReadEncrypted(64, ProtectedTestKey())), "hello");
    EXPECT_EQ(reader.ReadUInt8(), 7);

    // Checking a window in place: the position lands on the payload and the
    // window shrinks to the plain length.
    RCOReference<DataBuffer> block = DataBuffer::Encrypt("abc", 3, ProtectedTestKey());
    ReadBuffer inPlace{PlatformLib::PPtr<DataBuffer>(block.Get())};
    ASSERT_TRUE(inPlace.Decrypt(ProtectedTestKey()));
    EXPECT_EQ(inPlace.GetPosition(), 52);
    // 52 + 3 = 55; the 9 padding bytes up to 64 are cut off.
    EXPECT_EQ(inPlace.GetLength(), 55);
    inPlace.SetPosition(0);
    EXPECT_EQ(inPlace.CheckChecksum(), 0); // the window no longer covers the padding
    // Five bytes cannot even hold the 32-byte hash, and the answer is 0 here too.
    EXPECT_EQ(ReadBuffer::Attach("short", 5).CheckChecksum(), 0);

    // A key that is not valid wipes the content instead of leaving it clear.
    RCOReference<WriteBuffer> secret(new WriteBuffer());
    secret->ReserveSpaceForEncryption();
    secret->Write(6, "secret");
    // A default-made key counts as not valid. A caller who overlooks the false result finds an
    // empty buffer and has no clear text to pass on.
    EXPECT_FALSE(secret->Encrypt(Key128Bit()));
    EXPECT_EQ(secret->GetLength(), 0);
}

// ---------------------------------------------------------------------------
// Files

class PlatformProtectedFile : public ::testing::Test {
protected:
    // The data folder must point at the temporary one before a job creates a System, or the job
    // would work with another path. Deleting a null result of GetIfCreated does nothing, and a
    // stream limit that is already set stays as it is.
    void SetUp() override
    {
        m_before = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_dir.path().c_str()));
        // The cache jobs take the documents path of a system made now.
        delete System::GetIfCreated();
        // Start-up gives the file system its streams; these tests run without it.
        if (Qv::fileSystem_default.getNMaxOpenedFiles() == 0)
            Qv::fileSystem_default.setNMaxOpenedFiles(16);
    }
    // The System goes too, so that a later test does not keep one made for this folder. Resetting
    // the file key here also covers a test that sets it and then stops at a failed assertion.
    void TearDown() override
    {
        delete System::GetIfCreated();
        Qv::setDataFolder(m_before);
        Qv::resetFileKey();
    }

    std::string Path(const std::string& name) const { return m_dir.file(name); }

    using System = PlatformLib::System;
    // gtest builds a new fixture for each test, so every test starts with a folder of its own.
    zztest::TempDir m_dir;
    // The data folder in force before the test, put back by TearDown.
    Qv::String m_before;
};

TEST_F(PlatformProtectedFile, CacheJobsAtEveryLevelReturnThePayload)
{
    // The explicit 17 keeps the zero byte and the nine characters after it; with 300 more the
    // payload has 317 bytes.
    const std::string payload = std::string("payload\0with zero", 17) + std::string(300, 'x');
    for (int level = 0; level <= 2; ++level) {
        const std::string name = "Cache" + std::to_string(level) + ".dat";
        RCOReference<SaveFileJob> save(new PlatformLib::SaveFileToCacheJob(
            Qv::PureString(name.c_str()), ProtectedTestBuffer(payload), static_cast<eFileSecurityLevel>(level)));
        EXPECT_EQ(ProtectedTestText(save->GetName()), "SaveFile");
        // Start does the whole job before it returns, so the results are read right after it
        // without waiting.
        save->Start(Qv::PureString());
        ASSERT_TRUE(save->IsFinished());
        EXPECT_FALSE(save->HasError()) << level;
        EXPECT_EQ(ProtectedTestText(save->GetFileName()), Path(name));

        RCOReference<LoadFileJob> load(new PlatformLib::LoadFileFromCacheJob(
            Qv::PureString(name.c_str()), static_cast<eFileSecurityLevel>(level), false));
        EXPECT_EQ(ProtectedTestText(load->GetName()), "SaveFile");
        load->Start(Qv::PureString());
        EXPECT_FALSE(load->HasError()) << level;
        EXPECT_EQ(ProtectedTestText(load->GetErrorText()), "OK");
        EXPECT_EQ(ProtectedTestBytes(RCOReference<DataBuffer>(load->GetBuffer().Get())), payload) << level;
    }
    // Level 0 stores the bare payload, with no header at all.
    EXPECT_EQ(zztest::readFile(Path("Cache0.dat")), payload);
    // Level 2 puts 4 header bytes before the block: 52 + 317 = 369, rounded up to 384, makes 388
    // in all.
    EXPECT_EQ(zztest::readFile(Path("Cache2.dat")).size(), 4u + PlatformLib::GetProtectedBlockSize(317));
    // Level 1 has the same 4 bytes and then a 32-byte hash, 353 in all.
    EXPECT_EQ(PlatformLib::FileInfo(Qv::PureString(Path("Cache1.dat").c_str())).GetSize(), 4 + 32 + 317);
}

TEST_F(PlatformProtectedFile, EncryptedFilesAreTheOwnersOnly)
{
    // Also over a world-readable file and a temporary left from before.
    const std::string file = Path("private.dat");
    zztest::writeFile(file, "old");
    zztest::writeFile(file + ".tmp", "left over");
    // chmod sets the modes outright, whatever the umask made of them. If the save wrote into the
    // leftover temporary and kept its 0644, that mode would end up on the finished file.
    chmod(file.c_str(), 0644);
    chmod((file + ".tmp").c_str(), 0644);
    ASSERT_EQ(SaveFileJob::SaveData(Qv::PureString(file.c_str()), ProtectedTestBuffer("secret"),
                                    PlatformLib::FileSecurityLevel_Encrypted, nullptr, nullptr),
              PlatformLib::FileError_None);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode carries as well.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The plain and hashed files (the game configuration's cache among them)
// are the owner's only as well.
TEST_F(PlatformProtectedFile, EveryLevelWritesTheOwnersOnly)
{
    for (const int level : {0, 1, 2}) {
        const std::string file = Path("level" + std::to_string(level) + ".dat");
        // Only the temporary is planted here; the target itself does not exist before the save.
        zztest::writeFile(file + ".tmp", "left over");
        chmod((file + ".tmp").c_str(), 0644);
        ASSERT_EQ(SaveFileJob::SaveData(Qv::PureString(file.c_str()), ProtectedTestBuffer("data"),
                                        static_cast<eFileSecurityLevel>(level), nullptr, nullptr),
                  PlatformLib::FileError_None);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << level;
    }
}

TEST_F(PlatformProtectedFile, HashedFileLayout)
{
    const std::string file = Path("hashed.dat");
    ASSERT_EQ(SaveFileJob::SaveData(Qv::PureString(file.c_str()), ProtectedTestBuffer("0123456789"),
                                    PlatformLib::FileSecurityLevel_Hashed, nullptr, nullptr),
              PlatformLib::FileError_None);
    const std::string bytes = zztest::readFile(file);
    // 4 header bytes, 32 of hash and 10 of payload.
    ASSERT_EQ(bytes.size(), 46u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\0\0\0", 4));
    // The hash covers the payload alone; the version bytes before it are not part of it.
    EXPECT_EQ(bytes.substr(4, 32), ProtectedTestStoredHash("0123456789"));
    EXPECT_EQ(bytes.substr(36), "0123456789");
}

TEST_F(PlatformProtectedFile, DamagedFilesAreRejected)
{
    struct Case {
        eFileSecurityLevel level;
        const char* text;
    };
    for (const Case c : {Case{PlatformLib::FileSecurityLevel_Hashed, "Hash mismatch"},
                         Case{PlatformLib::FileSecurityLevel_Encrypted, "Decryption failed !"}}) {
        const std::string file = Path("damaged.dat");
        ASSERT_EQ(SaveFileJob::SaveData(Qv::PureString(file.c_str()), ProtectedTestBuffer("some payload bytes"),
                                        c.level, nullptr, nullptr),
                  PlatformLib::FileError_None);
        std::string bytes = zztest::readFile(file);
        // The third byte from the end lies in the payload of the hashed file and in the last
        // cipher block of the encrypted one, so each level meets the damage with its own check.
        bytes[bytes.size() - 3] = static_cast<char>(bytes[bytes.size() - 3] ^ 0x20);
        ASSERT_TRUE(zztest::writeFile(file, bytes));

        RCOReference<LoadFileJob> load(new LoadFileJob(Qv::PureString(file.c_str()), c.level, false));
        load->Start(Qv::PureString());
        EXPECT_FALSE(load->GetBuffer());
        EXPECT_TRUE(load->HasError());
        EXPECT_EQ(load->GetErrorCode(), PlatformLib::FileError_Rejected);
        EXPECT_EQ(ProtectedTestText(load->GetErrorText()), c.text);
        // The file stays unless asked otherwise; then it goes in any case.
        EXPECT_EQ(zztest::readFile(file), bytes);
        eFileErrorCodes code = PlatformLib::FileError_None;
        // The static form reports through its pointers and accepts null for what the caller does
        // not need, such as the text here.
        EXPECT_FALSE(LoadFileJob::LoadData(Qv::PureString(file.c_str()), c.level, true, &code, nullptr));
        EXPECT_EQ(code, PlatformLib::FileError_Rejected);
        EXPECT_FALSE(PlatformLib::FileInfo(Qv::PureString(file.c_str())).Exists());
    }
}

TEST_F(PlatformProtectedFile, SizesAndVersionsOfTheHeader)
{
    // In versions 0 and 1 the hash follows the single version byte directly; in version 2 three
    // more bytes come between them.
    const std::string hash = ProtectedTestStoredHash("abc");
    struct Case {
        int level;
        std::string bytes;
        const char* text; // null: loads "abc"
    };
    // The size is checked first: 32 bytes of z fail against 33, one version byte and a hash,
    // although z is no known version. Once the first byte says 2, the header has 4 bytes and the
    // hashed minimum becomes 36. The encrypted minimum is 53, one version byte and the 52-byte
    // block header. A version 2 file of 54 bytes passes that, but the 50 left after its header are
    // no whole block, so decryption fails.
    const Case cases[] = {
        {1, std::string(32, 'z'), "File too small !   Size : 32   Expected : 33"},
        {1, std::string("\x02\0\0\0", 4) + std::string(30, 'z'), "File too small !   Size : 34   Expected : 36"},
        {1, std::string("\x02\0\0", 3) + std::string(32, 'z'), "File too small !   Size : 35   Expected : 36"},
        {2, std::string(52, 'z'), "File too small !   Size : 52   Expected : 53"},
        {1, std::string("\x03", 1) + std::string(40, 'z'), "Version mismatch !   Expected : 2   Actual : 3"},
        {2, std::string("\xFF", 1) + std::string(80, 'z'), "Version mismatch !   Expected : 2   Actual : 255"},
        {2, std::string("\x02\0\0\0", 4) + std::string(50, 'z'), "Decryption failed !"},
        // Older files without the reserved bytes.
        {1, std::string("\x01", 1) + hash + "abc", nullptr},
        {1, std::string("\x00", 1) + hash + "abc", nullptr},
        {1, std::string("\x02\0\0\0", 4) + hash + "abc", nullptr},
    };
    const std::string file = Path("crafted.dat");
    for (const Case& c : cases) {
        ASSERT_TRUE(zztest::writeFile(file, c.bytes));
        eFileErrorCodes code = PlatformLib::FileError_None;
        Qv::String text;
        RCOReference<DataBuffer> loaded = LoadFileJob::LoadData(
            Qv::PureString(file.c_str()), static_cast<eFileSecurityLevel>(c.level), false, &code, &text);
        if (c.text) {
            EXPECT_FALSE(loaded) << c.text;
            EXPECT_EQ(code, PlatformLib::FileError_Rejected) << c.text;
            EXPECT_EQ(ProtectedTestText(text), c.text);
        } else {
            EXPECT_EQ(ProtectedTestBytes(loaded), "abc") << c.bytes.size();
            EXPECT_EQ(code, PlatformLib::FileError_None);
            EXPECT_EQ(ProtectedTestText(text), "OK");
        }
    }

    // An old encrypted file: version byte 0, then the block.
    RCOReference<DataBuffer> block = DataBuffer::Encrypt("old", 3, PlatformLib::GetFileKey());
    ASSERT_TRUE(zztest::writeFile(file, std::string("\x00", 1) + ProtectedTestBytes(block)));
    const auto encrypted = PlatformLib::FileSecurityLevel_Encrypted;
    EXPECT_EQ(ProtectedTestBytes(LoadFileJob::LoadData(Qv::PureString(file.c_str()), encrypted, false, nullptr,
                                                       nullptr)),
              "old");
}

TEST_F(PlatformProtectedFile, MissingFilesAndFoldersGiveCodeOne)
{
    const std::string missing = Path("missing.dat");
    eFileErrorCodes code = PlatformLib::FileError_None;
    Qv::String text;
    // Removal on failure is asked for with nothing there to remove; the result is still the open
    // error.
    EXPECT_FALSE(LoadFileJob::LoadData(Qv::PureString(missing.c_str()), PlatformLib::FileSecurityLevel_Plain, true,
                                       &code, &text));
    EXPECT_EQ(code, PlatformLib::FileError_CreateOrOpen);
    // The text names the file only: the folder may carry the user's name.
    EXPECT_EQ(ProtectedTestText(text), "Failed to open file : missing.dat");

    // A save does not create missing parent folders, it fails.
    const std::string unreachable = Path("no/folder/file.dat");
    RCOReference<SaveFileJob> save(new SaveFileJob(Qv::PureString(unreachable.c_str()), ProtectedTestBuffer("x"),
                                                   PlatformLib::FileSecurityLevel_Encrypted));
    save->Start(Qv::PureString());
    EXPECT_TRUE(save->HasError());
    EXPECT_EQ(save->GetErrorCode(), PlatformLib::FileError_CreateOrOpen);
    EXPECT_EQ(ProtectedTestText(save->GetErrorText()), "Failed to create file : file.dat");
}

TEST_F(PlatformProtectedFile, SavesReplaceTheFileWhole)
{
    const std::string file = Path("state.dat");
    ASSERT_TRUE(zztest::writeFile(file, "previous"));
    // The new content takes the name only once it is written whole; no
    // temporary file stays behind.
    ASSERT_EQ(SaveFileJob::SaveData(Qv::PureString(file.c_str()), ProtectedTestBuffer("new content"),
                                    PlatformLib::FileSecurityLevel_Plain, nullptr, nullptr),
              PlatformLib::FileError_None);
    EXPECT_EQ(zztest::readFile(file), "new content");
    std::vector<std::string> names;
    // The folder belongs to this test alone, so a single name in the list means that nothing else
    // was left in it.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"state.dat"});

    // A save that cannot finish (its temporary name is taken by a folder)
    // leaves the previous file as it was and names only the file.
    std::filesystem::create_directory(file + ".tmp");
    // Each level has to fail the same way, with the same code as return value and through the
    // pointer. The text gives the target's name, not the temporary one that could not be created.
    for (int level = 0; level <= 2; ++level) {
        eFileErrorCodes code = PlatformLib::FileError_None;
        Qv::String text;
        EXPECT_EQ(SaveFileJob::SaveData(Qv::PureString(file.c_str()), ProtectedTestBuffer("lost"),
                                        static_cast<eFileSecurityLevel>(level), &code, &text),
                  PlatformLib::FileError_CreateOrOpen);
        EXPECT_EQ(code, PlatformLib::FileError_CreateOrOpen);
        EXPECT_EQ(ProtectedTestText(text), "Failed to create file : state.dat");
        EXPECT_EQ(zztest::readFile(file), "new content") << level;
    }
}

TEST_F(PlatformProtectedFile, EncryptedFilesFollowTheFileKeySetting)
{
    const std::string file = Path("keyed.dat");
    // The key is looked up at the time of each save or load, so it has to be set before the save.
    ASSERT_TRUE(Qv::setFileKeyFromText("F0E1D2C3B4A5968778695A4B3C2D1E0F"));
    ASSERT_EQ(SaveFileJob::SaveData(Qv::PureString(file.c_str()), ProtectedTestBuffer("keyed"),
                                    PlatformLib::FileSecurityLevel_Encrypted, nullptr, nullptr),
              PlatformLib::FileError_None);
    const auto encrypted = PlatformLib::FileSecurityLevel_Encrypted;
    EXPECT_EQ(ProtectedTestBytes(LoadFileJob::LoadData(Qv::PureString(file.c_str()), encrypted, false, nullptr,
                                                       nullptr)),
              "keyed");
    // With another key in force the load gives null rather than wrongly decrypted bytes.
    Qv::resetFileKey();
    EXPECT_FALSE(LoadFileJob::LoadData(Qv::PureString(file.c_str()), PlatformLib::FileSecurityLevel_Encrypted, false,
                                       nullptr, nullptr));
}

// The fixture would not do here: it would make a temporary folder in each child before this body
// could choose. gtest does not let TEST and TEST_F share a suite name, hence the separate one.
TEST(PlatformProtectedFileLevel, UnsupportedLevelStopsWithoutTouchingTheFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death-test child runs this body again: it takes the parent's file
    // instead of leaving a temporary folder of its own behind.
    static const char* const kInherited = "ZZTEST_PROTECTED_KEPT_FILE";
    // Stays null in the child. In the parent it lives to the end of the test, so the last check
    // still finds the file.
    std::unique_ptr<zztest::TempDir> dir;
    std::string file;
    if (const char* inherited = getenv(kInherited)) {
        file = inherited;
    } else {
        dir = std::make_unique<zztest::TempDir>();
        file = dir->file("kept.dat");
        ASSERT_TRUE(zztest::writeFile(file, "kept"));
        // Child processes inherit the environment, which is how the path reaches them.
        setenv(kInherited, file.c_str(), 1);
    }
    // 3 here and -1 below lie just outside the levels 0 to 2, one at either end.
    EXPECT_DEATH(SaveFileJob::SaveData(Qv::PureString(file.c_str()), ProtectedTestBuffer("x"),
                                       static_cast<eFileSecurityLevel>(3), nullptr, nullptr),
                 "fatal stop");
    EXPECT_DEATH(LoadFileJob::LoadData(Qv::PureString(file.c_str()), static_cast<eFileSecurityLevel>(-1), false,
                                       nullptr, nullptr),
                 "fatal stop");
    // Left set, it would make a repeated run in the same process take the path of the earlier run
    // instead of making its own file.
    unsetenv(kInherited);
    EXPECT_EQ(zztest::readFile(file), "kept");
}

} // namespace
