// The phone store's product file and the entitlement records reader over
// damaged inputs (fixed seed): no crash, damaged records left out.
#include <fstream>
#include <iterator>
#include <random>

#include "storekit.h"

// Damages the fixture's product text and stored purchase records at random, hands them to the
// parsers and checks that whatever they keep is well formed. The records are made first by two
// real purchases, so the damage starts from text with valid signatures. A fixed seed repeats the
// same rounds from run to run. A separate test reads the undamaged sample file and compares the
// products parsed with the record openings counted in its text.
extern Qv::Log log_phonestore;
extern Qv::Log log_entitlements;

namespace {

using namespace storetest;

// Keeps a channel quiet while it lives.
class Quiet {
public:
    explicit Quiet(Qv::Log& channel) : m_Channel(channel), m_Level(channel.getLevel())
    {
        channel.setLevel(Qv::LogSilent);
    }
    ~Quiet() { m_Channel.setLevel(m_Level); }

private:
    Qv::Log& m_Channel;
    Qv::LogLevel m_Level;
};

// Makes one to eight edits: overwrite a byte, erase up to 16, insert a copy of up to 31 of its own
// bytes, or cut the text at a position. A cut at position 0 leaves nothing, and the loop must then
// end, because the position is a remainder by the size.
std::string Damage(std::mt19937& random, const std::string& text)
{
    std::string damaged = text;
    const int edits = 1 + int(random() % 8);
    for (int i = 0; i < edits && !damaged.empty(); ++i) {
        const size_t at = random() % damaged.size();
        switch (random() % 4) {
        case 0: damaged[at] = char(random() % 256); break;
        case 1: damaged.erase(at, 1 + random() % 16); break;
        case 2: damaged.insert(at, damaged.substr(random() % damaged.size(), random() % 32)); break;
        default: damaged.resize(at); break;
        }
    }
    return damaged;
}

class StoreFuzz : public StoreTest {};

TEST_F(StoreFuzz, DamagedProductFilesAndRecordsNeverCrash)
{
    Tables tables;
    Store().StorePagePurchase("table_a");
    Store().StorePagePurchase("table_b");
    // Steps the fake clock so that both purchases reach the records file before it is read.
    Frames(6);
    const std::string records = zztest::readFile(cStoreEntitlements::Get().RecordsFile());
    ASSERT_NE(records.find("table_b"), std::string::npos);
    Quiet quietStore(log_phonestore);
    Quiet quietRecords(log_entitlements);
    std::mt19937 random(20261217u);
    cStoreEntitlements& entitlements = cStoreEntitlements::Get();
    for (int i = 0; i < 10000; ++i) {
        const std::string products = Damage(random, kProducts);
        for (const PhoneStore::Product& product : PhoneStore::Store::ParseProducts(products, "fuzz.cfg")) {
            EXPECT_FALSE(product.id.empty());
            EXPECT_EQ(product.currencyCode.size(), 3u);
            // Fails for a NaN price too, since a comparison with NaN is false.
            EXPECT_GE(product.price, 0.0f);
        }
        entitlements.Configure("", m_PublicPem);
        const std::string damaged = Damage(random, records);
        entitlements.ParseRecords(damaged);
        // Every record kept verifies.
        for (const PhoneStore::Receipt& receipt : entitlements.Records())
            EXPECT_TRUE(entitlements.Verify(receipt));
        Store().ParseState(damaged);
    }
}

} // namespace

// The sample product file a person runs the program with: every record is
// read (a skipped record would show "BUY" with one warning line).
TEST(PhoneStoreProducts, TheSampleProductFileReadsWhole)
{
    std::ifstream in(ZZ_SAMPLE_PRODUCTS);
    ASSERT_TRUE(in) << ZZ_SAMPLE_PRODUCTS;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t records = 0;
    for (size_t at = text.find("{ ID = "); at != std::string::npos; at = text.find("{ ID = ", at + 1))
        ++records;
    const std::vector<PhoneStore::Product> products = PhoneStore::Store::ParseProducts(text, ZZ_SAMPLE_PRODUCTS);
    // Without this an empty file would pass, with 0 equal to 0.
    EXPECT_GT(records, 0u);
    EXPECT_EQ(products.size(), records);
    for (const PhoneStore::Product& product : products)
        EXPECT_FALSE(product.formattedPrice.empty()) << product.id;
}
