#pragma once
// The store's test fixture: an Ed25519 key pair made at run time, a product
// file and a data folder in a temporary folder, the store started on them
// with the fake clock, and a catalogue of tables with their own products.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Process/Store/AppStoreHandler.h"
#include "Process/Store/Catalogue/ZoruzozLicenseHandler.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "Process/Store/StoreEntitlements.h"
#include "Process/Store/StoreServices.h"
#include "Process/Store/BoosterProducts.h"
#include "cross_promotion_gates.h"
#include "_linux/PhoneStore.h"
#include "bundle_definition.h"
#include "preview_table_info.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace storetest {

inline const char* const kProducts =
    "Products = [\n"
    "  { ID = table_a Title = \"Table A\" Price = 2.99 Currency = EUR Locale = de_DE\n"
    "    FormattedPrice = \"2,99 EUR\" SymbolFirst = 0 }\n"
    "  { ID = table_b Title = \"Table B\" Price = 0.99 Currency = USD Locale = en_US\n"
    "    FormattedPrice = \"$0.99\" SymbolFirst = 1 }\n"
    "  { ID = table_c Price = 1.99 Currency = USD FormattedPrice = \"$1.99\" SymbolFirst = 1 }\n"
    "  { ID = coins Price = 0.99 Currency = USD Consumable = 1 }\n"
    "  { ID = boost Price = 0.49 Currency = USD Consumable = 1 }\n"
    "  { ID = s.removeads Price = 2.49 Currency = USD }\n"
    "  { ID = s.wiz Price = 4.99 Currency = USD }\n"
    "]\n";

// The products of a bundle: "bundle<i>" when i of its tables are owned.
inline const char* const kBundleProducts = "  { ID = bundle0 Price = 4.99 Currency = USD }\n"
                                           "  { ID = bundle1 Price = 3.99 Currency = USD }\n"
                                           "  { ID = bundle2 Price = 1.99 Currency = USD }\n";

inline std::string ProductsWith(const std::string& more)
{
    std::string products = kProducts;
    products.insert(products.rfind(']'), more);
    return products;
}

// A bundle definition "trio" of the tables with the products "bundle0"...
inline Qv::SharedPointer<cBundleDefinition> MakeBundle(const std::vector<int>& tables, int skus = 3)
{
    Qv::SharedPointer<cBundleDefinition> bundle(new cBundleDefinition());
    bundle->ID = Qv::String("trio");
    for (int table : tables)
        bundle->Tables.add(table);
    for (int i = 0; i < skus; ++i) {
        auto* sku = new cBundleSKUDefinition();
        sku->SKU.format("bundle%n", Qv::fs32(i));
        bundle->SKUs.add(sku);
    }
    return bundle;
}

// The bundle in the remote data while the object lives.
class RemoteBundle {
public:
    explicit RemoteBundle(const std::vector<int>& tables) : bundle(MakeBundle(tables))
    {
        VOZHandler::Get().m_Bundles.add(bundle);
    }
    ~RemoteBundle()
    {
        auto& bundles = VOZHandler::Get().m_Bundles;
        for (Qv::s32 i = bundles.getCount() - 1; i >= 0; --i)
            if (bundles[i].get() == bundle.get())
                bundles.removeAt(i);
    }
    RemoteBundle(const RemoteBundle&) = delete;
    RemoteBundle& operator=(const RemoteBundle&) = delete;
    Qv::SharedPointer<cBundleDefinition> bundle;
};

// A new Ed25519 key pair as PEM texts.
inline void MakeKeys(std::string& privatePem, std::string& publicPem)
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    ASSERT_NE(key, nullptr);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    privatePem.assign(data, size_t(length));
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    length = BIO_get_mem_data(bio, &data);
    publicPem.assign(data, size_t(length));
    BIO_free(bio);
    EVP_PKEY_free(key);
}

// Tables with the store products "table_a" (context 11), "table_b" (12)
// and "table_c" (13), not owned; the catalogue is put back afterwards.
class Tables {
public:
    Tables()
    {
        m_Saved = gTableInfoHolder.entries;
        gTableInfoHolder.entries.removeAll();
        Add(11, "table_a");
        Add(12, "table_b");
        Add(13, "table_c");
    }
    ~Tables() { gTableInfoHolder.entries = m_Saved; }
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    cTableInfoBase& Add(int contextId, const char* productId)
    {
        auto preview = std::make_unique<cPreviewTableInfo>();
        sOfferID& offer = preview->OfferIDs.add();
        offer.Type = 1;
        offer.ID = Qv::String(productId);
        preview->ContextID = contextId;
        Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(contextId));
        entry->preview = preview.get();
        entry->state = cTableInfoBase::kInstalled;
        gTableInfoHolder.entries.add(entry);
        m_Previews.push_back(std::move(preview));
        return *entry;
    }
    cTableInfoBase& Get(int contextId) { return *gTableInfoHolder.FindTableInfoPtrByContextID(contextId); }
    // The table scan of the entry again (its preview merged anew).
    void Rescan(int contextId)
    {
        cTableInfoBase& entry = Get(contextId);
        const cPreviewTableInfo* preview = entry.preview;
        entry.owned = false;
        entry.preview = nullptr;
        entry.AddDataSource(preview);
    }

private:
    Qv::DynamicArray<Qv::SharedPointer<cTableInfoBase>> m_Saved;
    std::vector<std::unique_ptr<cPreviewTableInfo>> m_Previews;
};

// The catalogue as before the first scan: no published tables, no entries,
// no packages read.
inline void ForgetCatalogue()
{
    VOZHandler::Get().m_PreviewTableInfos.deleteAll();
    VOZHandler::Get().m_PreviewTableInfos.removeAll();
    gTableInfoHolder.entries.removeAll();
    gTableInfoHolder.tableCount = 0;
    initializeTableInfo();
}

inline bool& Online()
{
    static bool online = true;
    return online;
}
inline bool IsOnline() { return Online(); }

// Copies of every event of the class fired while it lives.
template<class E>
class Fired {
public:
    Fired()
    {
        E::s_ClassRTI.GetEvent().RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::template create<&Fired::On>(this));
    }
    ~Fired()
    {
        if (auto* event = E::s_ClassRTI.FindEvent())
            event->UnregisterEventHandler(this);
    }
    Fired(const Fired&) = delete;
    Fired& operator=(const Fired&) = delete;
    void On(cObjectPtr object) { events.push_back(*static_cast<E*>(object.m_Object)); }
    std::vector<E> events;
};

// A purchase process's adaptor: it records the answers it hears.
class Buyer : public ciOSAppStoreHandler {
public:
    void OnRequestPurchaseProductsFinished(bool success) override { answers.push_back(success); }
    std::vector<bool> answers;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        process_test_clock::Install();
        MakeKeys(m_PrivatePem, m_PublicPem);
        m_KeyFile = m_Dir.file("signing.pem");
        zztest::writeFile(m_KeyFile, m_PrivatePem);
        ::chmod(m_KeyFile.c_str(), 0600);
        m_PublicFile = m_Dir.file("public.pem");
        zztest::writeFile(m_PublicFile, m_PublicPem);
        m_ProductFile = m_Dir.file("products.cfg");
        zztest::writeFile(m_ProductFile, kProducts);
        m_DataFolder = m_Dir.file("data");
        TableCatalogue::adsRemoved = false;
        Online() = true;
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
        cZoruzozLicenseHandler::Get()->Clear();
        Restart();
    }
    void TearDown() override
    {
        StoreServices::Stop();
        iOSAppStoreHandler::Get()->ResetForTest();
        PhoneStore::Store::Get().Reset();
        cStoreEntitlements::Get().Reset();
        cZoruzozLicenseHandler::Get()->Clear();
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
        TableCatalogue::adsRemoved = false;
        ::unsetenv("ZORUZOZ_STORE_PRODUCTS");
        ::unsetenv("ZORUZOZ_STORE_SIGNING_KEY");
        ::unsetenv("ZORUZOZ_STORE_PUBLIC_KEY");
        Frames(2);
        process_test_clock::Remove();
    }
    // The program starting again on the same data folder (with the
    // product file unless none).
    void Restart(bool withProducts = true)
    {
        iOSAppStoreHandler::Get()->ResetForTest();
        if (withProducts)
            ::setenv("ZORUZOZ_STORE_PRODUCTS", m_ProductFile.c_str(), 1);
        else
            ::unsetenv("ZORUZOZ_STORE_PRODUCTS");
        ::setenv("ZORUZOZ_STORE_SIGNING_KEY", m_KeyFile.c_str(), 1);
        ::setenv("ZORUZOZ_STORE_PUBLIC_KEY", m_PublicFile.c_str(), 1);
        StoreServices::Start(m_DataFolder);
        cZoruzozLicenseHandler::SetOnlineCheck(&IsOnline);
        cQPiOSGetPriceOfSKUProcess::SetOnlineCheck(&IsOnline);
    }
    // Forgets the records and the store's state of the data folder.
    void RemoveStoredState()
    {
        for (const char* file : {"/store_entitlements.txt", "/phone_store_state.txt"})
            std::remove((m_DataFolder + file).c_str());
    }
    // The fixture again on an empty data folder (a row of a table of cases).
    void StartOver()
    {
        TearDown();
        RemoveStoredState();
        SetUp();
    }
    void Frames(int count, double dt = 1.0 / 60.0)
    {
        for (int i = 0; i < count; ++i)
            process_test_clock::Step(dt);
    }
    PhoneStore::Store& Store() { return PhoneStore::Store::Get(); }
    iOSAppStoreHandler& Handler() { return *iOSAppStoreHandler::Get(); }

    zztest::TempDir m_Dir;
    std::string m_PrivatePem;
    std::string m_PublicPem;
    std::string m_KeyFile;
    std::string m_PublicFile;
    std::string m_ProductFile;
    std::string m_DataFolder;
};

inline std::string Str(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length()));
}

inline std::string Utf8(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += char(text[i] < 128 ? text[i] : '?');
    return out;
}

} // namespace storetest
