#pragma once
// What the player owns through the store, and the one check of a receipt.
//
// Verify accepts a receipt only when its Ed25519 signature over transaction
// id, product id and date checks with the public key of the setting
// ZORUZOZ_STORE_PUBLIC_KEY (a PEM file); no key is built in, and without one
// nothing verifies. Every delivered non-consumable is recorded (product id,
// transaction id, date, signature) in a file of the data folder (mode 0600,
// written through a temporary file and a rename); a record that does not
// verify is ignored with one log line. The table scan asks OwnsTable through
// its ownership hook: a table is owned when its table product has a record
// that verifies, or, for the base tables 1 to 3, when the "wizpack" product
// has; "removeads" with such a record removes the ads. A bundle's product
// records the tables its purchase granted ("B <product id> <context id>..."
// lines): they count as owned while the product's record verifies, and only
// those the bundle definition selling that product lists (the lines carry no
// proof of their own). Main thread only.
#include <string>
#include <vector>

#include "_linux/PhoneStore.h"
#include "base/sharedobject.h"
// Its answers hold bundle definitions: every caller releases them.
#include "bundle_definition.h"

class cTableInfoBase;

class cStoreEntitlements {
public:
    static cStoreEntitlements& Get();

    // Reads the public key setting and the records of the folder.
    void Configure(const std::string& dataFolder);
    // The same with a given PEM text of the public key (empty: none).
    void Configure(const std::string& dataFolder, const std::string& publicKeyPem);

    bool Verify(const PhoneStore::Receipt& receipt) const;
    // Records a receipt that verifies (once per product; saved at once).
    // False when it does not verify or cannot be saved.
    bool Record(const PhoneStore::Receipt& receipt);
    bool HasVerifiedRecord(const std::string& productId) const;
    bool OwnsTable(const cTableInfoBase& table) const;
    // The tables a verified bundle purchase granted (saved at once; the
    // latest list of the product holds). False without a verified record of
    // the product or when the file cannot be written.
    bool RecordBundleTables(const std::string& productId, const std::vector<int>& tables);
    // The tables recorded for the bundle product that its definition lists.
    std::vector<int> BundleTables(const std::string& productId) const;
    // The bundle definition of the remote data selling the product, and the
    // product's index in its "SKUs"; null when no bundle sells it.
    static Qv::SharedPointer<cBundleDefinition> BundleOfProduct(const std::string& productId, int* skuIndex = nullptr);
    bool AdsRemoved() const;
    // The ownership hook of the table scan (installed at start-up).
    static bool OwnershipHook(const cTableInfoBase& table);

    // Reads records text: damaged lines and records that do not verify are
    // left out; returns how many were left out.
    int ParseRecords(const std::string& text);
    const std::vector<PhoneStore::Receipt>& Records() const { return m_Records; }
    const std::string& RecordsFile() const { return m_File; }
    // Forgets the key and the records (tests).
    void Reset();

private:
    cStoreEntitlements() = default;
    bool Save() const;
    // One "B" line's words; false when damaged.
    bool ParseBundleLine(const std::string& words);

    std::string m_PublicKeyPem;
    std::string m_File;
    std::vector<PhoneStore::Receipt> m_Records;
    std::vector<std::pair<std::string, std::vector<int>>> m_BundleTables;
};
