/*
 * Holds the receipts whose signatures checked out and answers ownership questions from them.
 * Configure sets the key before it loads the records file, because each receipt line is verified
 * as it is read. Record adds a receipt and RecordBundleTables adds the tables of a bundle product
 * already recorded, so the receipt has to come first; both rewrite the whole file through Save and
 * undo their change in memory when that fails. OwnsTable, BundleTables and AdsRemoved read these
 * lists without changing them.
 */
#include "Process/Store/StoreEntitlements.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "Process/Store/BoosterProducts.h"
#include "bundle_definition.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stdstring.h"
#include "preview_table_info.h"
#include "table_info_holder.h"
#include "voz_handler.h"

Qv::Log log_entitlements(Qv::log, Qv::PureString("entitlements"), Qv::LogNotice);

namespace {

const char* const kRecordsFileName = "store_entitlements.txt";

} // namespace

cStoreEntitlements& cStoreEntitlements::Get()
{
    static cStoreEntitlements entitlements;
    return entitlements;
}

void cStoreEntitlements::Reset()
{
    m_PublicKeyPem.clear();
    m_File.clear();
    m_Records.clear();
    m_BundleTables.clear();
}

// A missing or unreadable key does not stop the set-up. Without a key Record and
// RecordBundleTables both refuse, so the existing file is not rewritten and its lines stay for a
// later run with the key.
void cStoreEntitlements::Configure(const std::string& dataFolder)
{
    std::string pem;
    const char* keyFile = std::getenv("ZORUZOZ_STORE_PUBLIC_KEY");
    if (!keyFile || !*keyFile)
        log_entitlements.log_(Qv::LogInfo, "store: no public key set in ZORUZOZ_STORE_PUBLIC_KEY, no receipt verifies");
    else if (!PhoneStore::ReadFile(keyFile, pem))
        log_entitlements.log_(Qv::LogWarning, "store: cannot read the public key \"%n\", no receipt verifies",
                              Qv::PureString(keyFile));
    Configure(dataFolder, pem);
}

void cStoreEntitlements::Configure(const std::string& dataFolder, const std::string& publicKeyPem)
{
    Reset();
    // Must be set before ParseRecords below, since Verify reads it for each receipt line.
    m_PublicKeyPem = publicKeyPem;
    // Without a folder m_File stays empty and the records live in memory only.
    if (dataFolder.empty())
        return;
    m_File = dataFolder;
    // "/data" and "/data/" both end up as "/data/store_entitlements.txt".
    if (m_File.back() != '/')
        m_File += '/';
    m_File += kRecordsFileName;
    std::string text;
    if (PhoneStore::ReadFile(m_File, text))
        ParseRecords(text);
}

bool cStoreEntitlements::Verify(const PhoneStore::Receipt& receipt) const
{
    std::vector<unsigned char> signature;
    // An Ed25519 signature is 64 bytes, so its hex form has exactly 128 characters; other lengths
    // are refused before any decoding.
    if (m_PublicKeyPem.empty() || receipt.signature.size() != 128 || !PhoneStore::FromHex(receipt.signature, signature))
        return false;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(m_PublicKeyPem.data(), int(m_PublicKeyPem.size())),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    // The key's own type selects the algorithm, so a PEM file with another kind of key, such as
    // RSA, is refused here.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const std::string text = receipt.SignedText();
    // Ed25519 takes no separate digest, hence the null digest type and the one-shot call over the
    // whole text. Only 1 means a match; OpenSSL reports errors with 0 or negative values, which a
    // plain truth test would partly accept.
    return context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
}

bool cStoreEntitlements::Record(const PhoneStore::Receipt& receipt)
{
    if (!Verify(receipt)) {
        log_entitlements.log_(Qv::LogWarning, "store: the receipt of \"%n\" (transaction %n) does not verify",
                              PhoneStore::AsPure(receipt.productId), PhoneStore::AsPure(receipt.transactionId));
        return false;
    }
    // A repeated delivery counts as success and keeps the first receipt, without writing the file
    // again.
    if (HasVerifiedRecord(receipt.productId))
        return true;
    m_Records.push_back(receipt);
    if (Save())
        return true;
    // Takes the receipt back out so that memory does not claim a purchase the file lacks; the
    // caller sees false and can try again.
    m_Records.pop_back();
    return false;
}

// Compares ids only: both places that add to m_Records call Verify first, and any new one must do
// the same. An empty id matches nothing, so a product without an id is not owned.
bool cStoreEntitlements::HasVerifiedRecord(const std::string& productId) const
{
    if (productId.empty())
        return false;
    for (const PhoneStore::Receipt& record : m_Records)
        if (record.productId == productId)
            return true;
    return false;
}

// Tries three routes in turn: the table's own product, a bundle that granted it, then the wizard
// pack for the base tables.
bool cStoreEntitlements::OwnsTable(const cTableInfoBase& table) const
{
    if (const sOfferID* offer = table.GetOfferID(1))
        if (HasVerifiedRecord(Qv::stdString(offer->ID)))
            return true;
    // A recorded list alone is not enough. If product P lists table 7, P needs a receipt and its
    // current bundle definition must still offer 7; otherwise the search goes on with the next
    // entry.
    for (const auto& [productId, tables] : m_BundleTables)
        if (std::find(tables.begin(), tables.end(), table.contextId) != tables.end() && HasVerifiedRecord(productId))
            if (const Qv::SharedPointer<cBundleDefinition> bundle = BundleOfProduct(productId);
                bundle.get() && bundle->OfferTable(table.contextId))
                return true;
    if (table.contextId >= 1 && table.contextId <= 3) {
        const Qv::String wizard = cMEKBoosterProducts::Get()->GetInAppPurchaseSKUByCode(Qv::String("wizpack"), false);
        return HasVerifiedRecord(Qv::stdString(wizard));
    }
    return false;
}

bool cStoreEntitlements::RecordBundleTables(const std::string& productId, const std::vector<int>& tables)
{
    if (!HasVerifiedRecord(productId))
        return false;
    // Copied whole, so a failed save can restore either a replaced list or an added entry.
    const auto saved = m_BundleTables;
    bool replaced = false;
    for (auto& entry : m_BundleTables)
        if (entry.first == productId) {
            // Replaces rather than merges: {5, 7} followed by {7, 9} leaves {7, 9}.
            entry.second = tables;
            replaced = true;
        }
    if (!replaced)
        m_BundleTables.emplace_back(productId, tables);
    if (Save())
        return true;
    m_BundleTables = saved;
    return false;
}

std::vector<int> cStoreEntitlements::BundleTables(const std::string& productId) const
{
    std::vector<int> listed;
    const Qv::SharedPointer<cBundleDefinition> bundle = BundleOfProduct(productId);
    if (!bundle.get())
        return listed;
    // Keeps the recorded order and drops repeats: a record of 5 5 8 gives {5} when the bundle
    // offers only 5.
    for (const auto& [product, tables] : m_BundleTables)
        if (product == productId)
            for (int table : tables)
                if (bundle->OfferTable(table) && std::find(listed.begin(), listed.end(), table) == listed.end())
                    listed.push_back(table);
    return listed;
}

// The first bundle with a matching SKU wins. skuIndex is written only on a match, so callers
// should test the returned pointer before using it.
Qv::SharedPointer<cBundleDefinition> cStoreEntitlements::BundleOfProduct(const std::string& productId, int* skuIndex)
{
    if (productId.empty())
        return Qv::SharedPointer<cBundleDefinition>();
    for (const Qv::SharedPointer<cBundleDefinition>& bundle : VOZHandler::Get().m_Bundles) {
        if (!bundle.get())
            continue;
        for (Qv::s32 i = 0; i < bundle->SKUs.getCount(); ++i)
            if (bundle->SKUs[i] && bundle->SKUs[i]->SKU == PhoneStore::AsPure(productId)) {
                if (skuIndex)
                    *skuIndex = int(i);
                return bundle;
            }
    }
    return Qv::SharedPointer<cBundleDefinition>();
}

bool cStoreEntitlements::AdsRemoved() const
{
    return HasVerifiedRecord(
        Qv::stdString(cMEKBoosterProducts::Get()->GetInAppPurchaseSKUByCode(Qv::String("removeads"), false)));
}

bool cStoreEntitlements::OwnershipHook(const cTableInfoBase& table)
{
    return Get().OwnsTable(table);
}

// Adds to the current lists without clearing them; Configure resets them beforehand. Blank lines
// and lines starting with '#' are skipped without being counted.
int cStoreEntitlements::ParseRecords(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    int ignored = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.compare(0, 2, "B ") == 0) {
            if (!ParseBundleLine(line.substr(2)))
                ++ignored;
            continue;
        }
        PhoneStore::Receipt receipt;
        if (line.size() < 3 || line.compare(0, 2, "E ") != 0 || !receipt.FromWords(line.substr(2)) ||
            !Verify(receipt)) {
            ++ignored;
            continue;
        }
        // For a repeated product the first valid receipt stays, and the repeat is not counted as
        // ignored.
        if (!HasVerifiedRecord(receipt.productId))
            m_Records.push_back(receipt);
    }
    if (ignored > 0)
        log_entitlements.log_(Qv::LogWarning, "store: %n records of \"%n\" ignored (damaged or without valid proof)",
                              ignored, PhoneStore::AsPure(m_File));
    return ignored;
}

bool cStoreEntitlements::ParseBundleLine(const std::string& words)
{
    std::istringstream in(words);
    std::string productId;
    if (!(in >> productId) || productId.empty())
        return false;
    // The cast matters because isalnum is undefined for negative char values.
    for (char c : productId)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            return false;
    std::vector<int> tables;
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const long value = std::strtol(word.c_str(), &end, 10);
        // One bad number rejects the whole line: in "7x" strtol stops at the 'x', so end is not at
        // the terminator. The list is stored only after every word has passed, so a damaged line
        // leaves earlier grants alone.
        if (*end != '\0' || value < 0 || value > 0x7fffffff)
            return false;
        tables.push_back(int(value));
    }
    // The grant holds only with the product's verified record, read in any
    // order: OwnsTable checks it each time.
    for (auto& entry : m_BundleTables)
        if (entry.first == productId) {
            // The last line of a product wins here, unlike receipts, where the first one stays.
            entry.second = tables;
            return true;
        }
    m_BundleTables.emplace_back(productId, tables);
    return true;
}

bool cStoreEntitlements::Save() const
{
    // With no file configured this reports success, so Record and RecordBundleTables keep their
    // changes in memory.
    if (m_File.empty())
        return true;
    std::string text = "# store entitlements 1\n";
    for (const PhoneStore::Receipt& record : m_Records)
        text += "E " + record.ToWords() + "\n";
    for (const auto& [productId, tables] : m_BundleTables) {
        // Gives lines such as "B some.bundle 4 9", the form ParseBundleLine reads back.
        text += "B " + productId;
        for (int table : tables)
            text += " " + std::to_string(table);
        text += "\n";
    }
    return PhoneStore::WritePrivateFile(m_File, text);
}
