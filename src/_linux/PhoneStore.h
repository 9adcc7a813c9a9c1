#pragma once
// In place of the phone's store service (product requests, payments and the
// payment queue with restoring), which this platform lacks: the desktop's own
// local store, with what the store glue relies on.
//
// - Product records come from a text file in the engine configuration format
//   (the setting ZORUZOZ_STORE_PRODUCTS names it):
//     Products = [
//       { ID = table_a Title = "Table A" Description = "..." Price = 2.99
//         Currency = EUR Consumable = 0 Locale = de_DE
//         FormattedPrice = "2,99 EUR" SymbolFirst = 0 }
//     ]
//   Without the setting the store is not available: canMakePayments is false,
//   product requests are answered empty, and one log line says so.
// - Payments run through a queue whose outcomes tests script per purchase
//   (purchased, failed, deferred then purchased or failed); purchases from the
//   store's own product page, foreign transactions and restores of completed
//   purchases are there too. Every answer is delivered on the main thread in
//   a later frame (Pump, called once per frame by the store's queue process).
// - Each purchased or restored transaction carries a receipt: transaction id,
//   product id, date and an Ed25519 signature of these by the store's key
//   (a PEM private key file named by ZORUZOZ_STORE_SIGNING_KEY, readable by
//   its owner only; no key is built in, without one receipts carry no
//   signature and nothing verifies).
// - Unfinished transactions, owned non-consumables and the history of charges
//   (every purchased transaction, consumables too, the newest 256) are kept in
//   a file of the data folder (mode 0600, written through a temporary file and
//   a rename), so they survive a restart. A charge and its unfinished
//   transaction reach the file in one write.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/purestring.h"

namespace PhoneStore {

// A view of the text for the engine's calls (valid while the text lives).
inline Qv::PureString AsPure(const std::string& text)
{
    return Qv::PureString(text.c_str(), Qv::s32(text.size()));
}

struct Product {
    std::string id;
    std::string title;
    std::string description;
    float price = 0.0f;
    // Three-letter currency code of the price locale.
    std::string currencyCode;
    bool consumable = false;
    // The price locale's identifier, its formatting of the price and whether
    // it puts the currency symbol before the number.
    std::string locale;
    std::string formattedPrice;
    bool symbolFirst = false;
};

// Transaction states as the platform numbers them (4: waits for approval).
enum class TransactionState : int { Purchasing = 0, Purchased = 1, Failed = 2, Restored = 3, Deferred = 4 };

struct Receipt {
    std::string transactionId;
    std::string productId;
    std::int64_t date = 0;
    // Lower-case hex of the 64-byte Ed25519 signature; empty when unsigned.
    std::string signature;

    // The bytes the signature covers.
    std::string SignedText() const;
    // One line's words: "<transaction id> <product id> <date> <signature or ->".
    std::string ToWords() const;
    // Reads ToWords' form (ids of letters, digits, '.', '_', '-'; a decimal
    // date; 128 hex digits or "-"); false for anything else.
    bool FromWords(const std::string& words);
};

struct Transaction {
    std::string transactionId;
    std::string productId;
    TransactionState state = TransactionState::Purchasing;
    // Filled for Purchased and Restored.
    Receipt receipt;
};

// The glue's side: every call comes from Pump on the main thread.
class Observer {
public:
    virtual ~Observer() = default;
    // The answer to RequestProducts; products the store does not know are
    // left out.
    virtual void OnProductsResponse(int requestId, const std::vector<Product>& products) = 0;
    virtual void OnTransactionsUpdated(const std::vector<Transaction>& transactions) = 0;
    // A purchase started from the store's own product page: true lets it run.
    virtual bool ShouldAddStorePayment(const Product& product) = 0;
    // The restore has delivered every restored transaction.
    virtual void OnRestoreFinished() {}
};

// One step of a scripted purchase's outcome.
enum class Outcome { Purchased, Failed, Deferred };

class Store {
public:
    static Store& Get();

    // Reads the settings (product file, signing key) and the state file of
    // the folder. Logs "store: not available" once when no product file is
    // set. Every earlier state (script, pending answers) is dropped.
    void Configure(const std::string& dataFolder);
    // The same with given values (tests); an empty product file: not
    // available.
    void Configure(const std::string& productFile, const std::string& signingKeyFile, const std::string& dataFolder);

    bool IsAvailable() const { return m_Available; }
    bool canMakePayments() const { return m_Available && m_CanMakePayments; }
    const Product* FindProduct(const std::string& id) const;

    void SetObserver(Observer* observer) { m_Observer = observer; }
    // A products request; its answer comes in a later frame. Returns its id.
    int RequestProducts(const std::vector<std::string>& ids);
    // A request whose answer is no longer wanted (its asker has gone).
    void CancelRequest(int requestId);
    // Adds a payment for a known product; its outcome follows its script
    // (default: purchased in the next frame).
    void AddPayment(const std::string& productId);
    // Removes the transaction from the unfinished ones (and saves).
    void FinishTransaction(const std::string& transactionId);
    // Restored transactions of every owned non-consumable, then
    // OnRestoreFinished.
    void RestoreCompletedTransactions();
    // Delivers what was queued before this call.
    void Pump();

    std::vector<Transaction> UnfinishedTransactions() const { return m_Unfinished; }
    std::vector<std::string> OwnedProducts() const;
    // What the store charged, oldest first: the receipts of the purchased
    // transactions (finished or not; restores charge nothing).
    std::vector<Receipt> Charges() const { return m_Charges; }
    bool IsUnfinished(const std::string& transactionId) const;

    // Scripting (tests and the desktop's developer settings).
    void SetCanMakePayments(bool can) { m_CanMakePayments = can; }
    // The next payment of the product goes through these steps, one per frame.
    void ScriptPurchase(const std::string& productId, const std::vector<Outcome>& steps);
    // A transaction of the product in this state arrives in the next frame
    // (a stale one from another purchase, or a restored one).
    void PushTransaction(const std::string& productId, TransactionState state);
    // The player buys the product on the store's own page.
    void StorePagePurchase(const std::string& productId);
    // Products requests stay unanswered.
    void SetAnswerRequests(bool answer) { m_AnswerRequests = answer; }
    int RequestCount() const { return m_RequestCount; }
    // Forgets everything, the configuration too (not available).
    void Reset();

    // Reads a state file's text; damaged lines are skipped (one log line).
    bool ParseState(const std::string& text);
    // Reads product records from configuration text (file names the source
    // in log lines); a damaged record is skipped with one log line.
    static std::vector<Product> ParseProducts(const std::string& text, const std::string& file);

private:
    Store() = default;
    Transaction MakeTransaction(const std::string& productId, TransactionState state);
    std::string Sign(const Receipt& receipt) const;
    void SaveState() const;
    void LoadState();
    struct Pending {
        std::function<void()> deliver;
    };
    void Queue(std::function<void()> deliver);
    void Deliver(const Transaction& transaction);

    bool m_Available = false;
    bool m_CanMakePayments = true;
    bool m_AnswerRequests = true;
    std::vector<Product> m_Products;
    std::string m_SigningKeyPem;
    std::string m_StateFile;
    Observer* m_Observer = nullptr;
    std::vector<Pending> m_Pending;
    std::vector<int> m_Cancelled;
    int m_NextRequest = 1;
    int m_RequestCount = 0;
    std::int64_t m_NextTransaction = 1;
    struct Script {
        std::string productId;
        std::vector<Outcome> steps;
    };
    std::vector<Script> m_Scripts;
    std::vector<Transaction> m_Unfinished;
    // Owned non-consumables with the receipt of their purchase.
    std::vector<Receipt> m_Owned;
    std::vector<Receipt> m_Charges;
};

// The whole-file reads and crash-safe writes that the store's files go
// through. The store library installs the player profile's file access
// (whole reads, writes through a synced temporary file renamed over the old
// one) as it loads; without one no file is read or written (ReadFile and
// WritePrivateFile answer false, with one log line).
class FileAccess {
public:
    virtual ~FileAccess() = default;
    // The whole file; false when it is missing, empty or cannot be read.
    virtual bool Read(const std::string& path, std::string& text) = 0;
    // The whole file with mode 0600, the old one kept on failure; false with
    // the reason.
    virtual bool Write(const std::string& path, const std::string& text, std::string& error) = 0;
};
// Null: no file access again.
void InstallFileAccess(FileAccess* access);

// Whether a key file may hold a secret: a regular file that neither group nor
// others may read or write.
bool IsPrivateFile(const std::string& path);
// The whole file (false when missing, unreadable or too big).
bool ReadFile(const std::string& path, std::string& text);
// Writes the whole file through a temporary file and a rename, mode 0600.
bool WritePrivateFile(const std::string& path, const std::string& text);
// Lower-case hex of bytes, and back (false on a wrong digit or length).
std::string ToHex(const unsigned char* bytes, size_t count);
bool FromHex(const std::string& hex, std::vector<unsigned char>& bytes);

} // namespace PhoneStore
