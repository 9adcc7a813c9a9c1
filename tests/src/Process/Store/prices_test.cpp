// Price lookups, the price cache and the product catalogue over the phone
// store: templates from the symbol's side, one answer to the waiting lookup,
// cache hits without a store request, not-found values, the time-out with
// the catalogue's retry and one lookup at a time.
#include "storekit.h"

namespace {

using namespace storetest;

// Fixture for the price lookups, which advance only while a test runs frames, so each test decides
// how much time a lookup gets.
class Prices : public StoreTest {
protected:
    // Runs the lookup to its end (bounded).
    void RunToEnd(const PlatformLib::PPtr<cQPGetPriceOfSKUProcess>& lookup)
    {
        // The limit of 600 frames turns a lookup that never finishes into a failed check instead
        // of a test that hangs.
        for (int i = 0; i < 600 && lookup->GetState() != PlatformLib::eProcessState::Finished; ++i)
            Frames(1);
        // A failed ASSERT leaves only this helper, not the calling test, so the caller's later
        // checks still run on the unfinished lookup.
        ASSERT_EQ(lookup->GetState(), PlatformLib::eProcessState::Finished);
    }
};

// One lookup carries two products. Its own getters answer for table_a, with which it was created,
// while the result for table_b can be read only from the cache and the catalogue.
TEST_F(Prices, OneRequestFillsCacheAndCatalogueButAnswersTheFirstProductOnly)
{
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> lookup = cQPGetPriceOfSKUProcess::Create(Qv::PureString("table_a"));
    lookup->AddSKU(Qv::PureString("table_b"));
    RunToEnd(lookup);
    EXPECT_FALSE(lookup->HasError());
    EXPECT_FLOAT_EQ(lookup->GetPrice(), 2.99f);
    EXPECT_EQ(Str(lookup->GetCurrencyCode()), "EUR");
    // The template puts the currency code, not the symbol, on the side where the price text has
    // its symbol: "2,99 EUR" gives "%nEUR", and "$0.99" gives "USD%n".
    EXPECT_EQ(Utf8(lookup->GetPriceTemplate()), "%nEUR");
    EXPECT_EQ(Utf8(lookup->GetFormattedPrice()), "2,99 EUR");

    const auto* a = cQPGetPriceOfSKUProcess::FindCachedProductInfoBySKU(Qv::PureString("table_a"));
    const auto* b = cQPGetPriceOfSKUProcess::FindCachedProductInfoBySKU(Qv::PureString("table_b"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Utf8(a->m_PriceTemplate), "%nEUR");
    EXPECT_EQ(Utf8(b->m_PriceTemplate), "USD%n");
    EXPECT_FLOAT_EQ(b->m_SecondPrice, 0.99f);
    cZoruzozLicenseHandler& catalogue = *cZoruzozLicenseHandler::Get();
    const int index = catalogue.FindSKUInfo(Qv::PureString("table_b"));
    // A negative index means that the product is not in the catalogue, and the checks below would
    // then read outside the entries.
    ASSERT_GE(index, 0);
    EXPECT_NE(catalogue.GetEntries()[index].m_Flags & cZoruzozLicenseHandler::FlagsDetailsKnown, 0);
    EXPECT_EQ(Utf8(catalogue.GetEntries()[index].m_PricePattern), "USD%n");
    EXPECT_FALSE(Handler().IsBusy());
    EXPECT_EQ(Handler().State(), 0);
}

TEST_F(Prices, SecondLookupIsAnsweredFromTheCacheWithoutAskingTheStore)
{
    RunToEnd(cQPGetPriceOfSKUProcess::Create(Qv::PureString("table_b")));
    // Counted after the first lookup has finished, so an unchanged count proves that the second
    // one made no request.
    const int requests = Store().RequestCount();
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> again = cQPGetPriceOfSKUProcess::Create(Qv::PureString("table_b"));
    RunToEnd(again);
    EXPECT_EQ(Store().RequestCount(), requests);
    EXPECT_EQ(Utf8(again->GetPriceTemplate()), "USD%n");
    EXPECT_EQ(Utf8(again->GetFormattedPrice()), "$0.99");
}

// A product the store does not know is no error: the lookup ends normally and its getters return
// fixed substitutes.
TEST_F(Prices, UnknownProductAndEmptyCachedPriceShowTheBuyText)
{
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> lookup = cQPGetPriceOfSKUProcess::Create(Qv::PureString("nothing"));
    RunToEnd(lookup);
    EXPECT_FALSE(lookup->HasError());
    EXPECT_EQ(Str(lookup->GetCurrencyCode()), "UNKNOWN");
    EXPECT_EQ(Utf8(lookup->GetFormattedPrice()), "BUY");
    EXPECT_EQ(Utf8(lookup->GetPriceTemplate()), "???");
    EXPECT_FLOAT_EQ(lookup->GetPrice(), 0.0f);

    Qv::Ucs2 pattern;
    pattern.set("%nGBP", 5);
    // The price text is left empty while number, currency and pattern are set. The lookup must
    // then show "BUY" and not build a text from the number.
    cQPGetPriceOfSKUProcess::AddToCachedSKUs(Qv::PureString("cached"), 1.0f, Qv::PureString("GBP"), Qv::Ucs2(), 1.0f,
                                             Qv::PureString("GBP"), pattern);
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> cached = cQPGetPriceOfSKUProcess::Create(Qv::PureString("cached"));
    RunToEnd(cached);
    EXPECT_EQ(Utf8(cached->GetFormattedPrice()), "BUY");
    // The first cache entry stays.
    cQPGetPriceOfSKUProcess::AddToCachedSKUs(Qv::PureString("cached"), 9.0f, Qv::PureString("EUR"), Qv::Ucs2(), 9.0f,
                                             Qv::PureString("EUR"), pattern);
    EXPECT_FLOAT_EQ(cQPGetPriceOfSKUProcess::FindCachedProductInfoBySKU(Qv::PureString("cached"))->m_Price, 1.0f);
}

TEST_F(Prices, AStoreThatNeverAnswersTimesOutAndTheCatalogueRetries)
{
    Store().SetAnswerRequests(false);
    cZoruzozLicenseHandler& catalogue = *cZoruzozLicenseHandler::Get();
    catalogue.GetSKUInfo(Qv::PureString("table_a"));
    Frames(3);
    // Held in a local pointer so that the checks below still look at this lookup once the
    // catalogue has started another.
    PlatformLib::PPtr<PlatformLib::Process> first(catalogue.GetLookup());
    ASSERT_TRUE(first);
    EXPECT_EQ(Store().RequestCount(), 1);
    // 4.8 s: still waiting.
    for (int i = 0; i < 48; ++i)
        Frames(1, 0.1);
    EXPECT_FALSE(first->IsEnded());
    // Four more steps of 0.1 s bring the wait from 4.8 s to 5.2 s, so the time-out has to fall
    // between the two checks.
    for (int i = 0; i < 4; ++i)
        Frames(1, 0.1);
    EXPECT_TRUE(first->IsEnded());
    EXPECT_EQ(first->GetErrorCode(), cQPiOSGetPriceOfSKUProcess::ErrorNoAnswer);
    EXPECT_FALSE(Handler().IsBusy());
    const int index = catalogue.FindSKUInfo(Qv::PureString("table_a"));
    // The entry exists but has no flag set: a timed-out lookup marks nothing as known.
    EXPECT_EQ(catalogue.GetEntries()[index].m_Flags, 0);
    // The catalogue asks again, and this time the store answers.
    Store().SetAnswerRequests(true);
    Frames(6);
    // One request that timed out plus one retry.
    EXPECT_EQ(Store().RequestCount(), 2);
    EXPECT_NE(catalogue.GetEntries()[catalogue.FindSKUInfo(Qv::PureString("table_a"))].m_Flags &
                  cZoruzozLicenseHandler::FlagPriceKnown,
              0);
}

TEST_F(Prices, WithoutInternetTheLookupFailsAndTheCatalogueWaits)
{
    Online() = false;
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> lookup = cQPGetPriceOfSKUProcess::Create(Qv::PureString("table_a"));
    RunToEnd(lookup);
    EXPECT_EQ(lookup->GetErrorCode(), -1);
    EXPECT_EQ(Str(lookup->GetCurrencyCode()), "UNKNOWN");
    cZoruzozLicenseHandler::Get()->GetSKUInfo(Qv::PureString("table_b"));
    Frames(5);
    // Neither the direct lookup nor the catalogue reaches the store while offline. The catalogue
    // keeps its check pending instead of dropping it.
    EXPECT_EQ(Store().RequestCount(), 0);
    EXPECT_TRUE(cZoruzozLicenseHandler::Get()->IsCheckPending());
}

TEST_F(Prices, TenEntriesRunTenLookupsOneAfterAnother)
{
    std::string products = "Products = [\n";
    for (int i = 0; i < 10; ++i)
        products += "  { ID = p" + std::to_string(i) + " Price = 1." + std::to_string(i) + " Currency = USD }\n";
    products += "]\n";
    zztest::writeFile(m_ProductFile, products);
    // The restart comes after the file is written, so that the store offers p0 at 1.0 up to p9 at
    // 1.9.
    Restart();
    cZoruzozLicenseHandler& catalogue = *cZoruzozLicenseHandler::Get();
    std::vector<std::string> announced;
    PlatformLib::EventHandler<void(const Qv::PureString&, unsigned short)> listener;
    struct Sink {
        std::vector<std::string>* list;
        void On(const Qv::PureString& id, unsigned short flags)
        {
            // Events without a known price are skipped, so the list's size counts the lookups that
            // brought a price.
            if (flags & cZoruzozLicenseHandler::FlagPriceKnown)
                list->push_back(Str(id));
        }
    } sink{&announced};
    listener.Register(catalogue.GetSKUInfoEvent(),
                      Qv::Delegate<void(const Qv::PureString&, unsigned short)>::create<&Sink::On>(&sink));
    // All ten are asked for before any frame runs, so the catalogue has to queue them itself.
    for (int i = 0; i < 10; ++i)
        catalogue.GetSKUInfo(Qv::PureString(("p" + std::to_string(i)).c_str()));
    // Ends at the tenth announcement or after 200 frames. With three products announced, for
    // example, at most four requests may have been made.
    for (int frame = 0; frame < 200 && announced.size() < 10; ++frame) {
        Frames(1);
        // One lookup at a time: never more requests than finished lookups + 1.
        EXPECT_LE(Store().RequestCount(), int(announced.size()) + 1);
    }
    // The delegate points to sink, which is declared after listener and so destroyed before it.
    // Unregistering here means no event can reach a dead sink.
    listener.Unregister();
    Frames(2);
    ASSERT_EQ(announced.size(), 10u);
    // Announcements must come in the order of asking, p0 first and p9 last.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(announced[size_t(i)], "p" + std::to_string(i));
    EXPECT_EQ(Store().RequestCount(), 10);
    EXPECT_FALSE(catalogue.IsCheckPending());
}

// Without products a lookup still finishes, with the same substitutes as for an unknown product.
TEST_F(Prices, ProgramWithoutProductFileIsNotAvailableAndAnswersBuy)
{
    Restart(false);
    EXPECT_FALSE(Store().IsAvailable());
    EXPECT_FALSE(Handler().canMakePurchases());
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> lookup = cQPGetPriceOfSKUProcess::Create(Qv::PureString("table_a"));
    RunToEnd(lookup);
    EXPECT_EQ(Utf8(lookup->GetFormattedPrice()), "BUY");
    EXPECT_EQ(Utf8(lookup->GetPriceTemplate()), "???");
    Buyer buyer;
    Handler().purchaseProduct(&buyer, Qv::PureString("table_a"));
    // No frame runs after purchaseProduct, so the refusal must reach the buyer during the call
    // itself, exactly once, and leave the handler free.
    ASSERT_EQ(buyer.answers.size(), 1u);
    EXPECT_FALSE(buyer.answers[0]);
    EXPECT_FALSE(Handler().IsBusy());
}

} // namespace
