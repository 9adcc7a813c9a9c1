// The desktop's local store, in place of the phone's store service.
#include "_linux/PhoneStore.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <sstream>

#include "Process/PlatformLib/Service.h"
#include "base/config.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stdstring.h"

// Sells products from a product file, with no money involved, and reports to one observer.
// Requests and payments put a function into m_Pending, and Pump, called once per frame by
// QueueProcess, runs it. Purchased and restored transactions pass through Deliver, which completes
// the receipt, records it, saves the state file and then tells the observer. A transaction stays
// unfinished, across restarts too, until FinishTransaction is called for it. InstallFileAccess has
// to come before Configure, because product file, key and state are read through it.
Qv::Log log_phonestore(Qv::log, Qv::PureString("phonestore"), Qv::LogNotice);

namespace PhoneStore {

namespace {

const char* const kStateFileName = "phone_store_state.txt";
// The history keeps the newest charges.
constexpr size_t kChargesKept = 256;
// A product file or state file larger than this is not one.
constexpr size_t kMaxFileBytes = 1u << 20;

// Steps the store once per frame on the main thread.
class QueueProcess : public PlatformLib::Service {
public:
    QueueProcess() : PlatformLib::Service(Qv::PureString("cPhoneStoreQueue"), true) { Start(); }
    bool OnWork(double) override
    {
        Store::Get().Pump();
        return false;
    }
};

void EnsureQueueProcess()
{
    // Belongs to the function and not to the store, so Store::Reset leaves the process running.
    // One that has ended is replaced at the next call.
    static PlatformLib::PPtr<QueueProcess> process;
    if (!process || process->IsEnded())
        process = new QueueProcess();
}

// The product ids, transaction ids and dates of the state file are single
// words of these characters.
bool IsWord(const std::string& text)
{
    // The state file separates its fields by blanks, so an empty field or one with a blank in it
    // would shift those behind it.
    if (text.empty() || text.size() > 256)
        return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char can have for
    // non-ASCII bytes.
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

// Accepts digits alone, so no sign, blank or trailing text. The largest 64-bit value has 19
// digits; longer texts are refused, and strtoll holds a 19-digit number above the range at that
// largest value. On false the value is untouched.
bool ParseInt64(const std::string& text, std::int64_t& value)
{
    if (text.empty() || text.size() > 19)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

} // namespace

// The exact bytes that Sign signs. Any change to them, even to a line break, makes the signatures
// of receipts already kept fail to match.
std::string Receipt::SignedText() const
{
    return "zoruzoz-receipt\n" + transactionId + "\n" + productId + "\n" + std::to_string(date) + "\n";
}

std::string Receipt::ToWords() const
{
    // The dash stands for a missing signature, so that there are four words in either case, as in
    // "tx1 gold 1700000000 -".
    return transactionId + " " + productId + " " + std::to_string(date) + " " + (signature.empty() ? "-" : signature);
}

// Reads into locals and assigns at the end, so a refused text leaves the receipt as it was;
// ParseState relies on this when it tries one line kind after another.
bool Receipt::FromWords(const std::string& words)
{
    std::istringstream in(words);
    std::string id, product, dateText, sign, extra;
    in >> id >> product >> dateText >> sign >> extra;
    std::int64_t when = 0;
    std::vector<unsigned char> bytes;
    // A missing word stays empty and fails its check, and a fifth word is refused. A signature is
    // 64 bytes and so 128 hex digits; FromHex serves only to check the digits here, and the bytes
    // are not used.
    if (!extra.empty() || !IsWord(id) || !IsWord(product) || !ParseInt64(dateText, when) ||
        !(sign == "-" || (sign.size() == 128 && FromHex(sign, bytes))))
        return false;
    transactionId = id;
    productId = product;
    date = when;
    signature = sign == "-" ? std::string() : sign;
    return true;
}

std::string ToHex(const unsigned char* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // The high half of the byte comes first: 63 is 3 * 16 + 15 and becomes "3f".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The reverse of ToHex, accepting its lower-case digits only, so "3F" is refused. After a bad
// digit the vector holds the bytes read up to there, so it is of use only when the result is true.
bool FromHex(const std::string& hex, std::vector<unsigned char>& bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

// True for a regular file whose group and others have no permission bit at all: mode 0600 passes,
// 0640 does not. A missing file gives false as well. stat follows a symbolic link, so the mode is
// that of its target.
bool IsPrivateFile(const std::string& path)
{
    struct stat information;
    if (::stat(path.c_str(), &information) != 0 || !S_ISREG(information.st_mode))
        return false;
    return (information.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

namespace {

// Not owned: it is never deleted here, and whoever installs it must keep it alive for as long as
// files may be read or written.
FileAccess* gFileAccess = nullptr;

// Whether there is a file access; says once when there is none.
bool HasFileAccess()
{
    // Set for the rest of the run, so the message comes once however many files are asked for.
    static bool told = false;
    if (gFileAccess)
        return true;
    if (!told) {
        told = true;
        log_phonestore.log_(Qv::LogError, "phone store: no file access installed; its files are neither read nor kept");
    }
    return false;
}

} // namespace

void InstallFileAccess(FileAccess* access) { gFileAccess = access; }

// Reads into a local text first, so the caller's text is unchanged on failure. The size is checked
// after reading; exactly 1048576 bytes still pass.
bool ReadFile(const std::string& path, std::string& text)
{
    std::string whole;
    if (!HasFileAccess() || !gFileAccess->Read(path, whole) || whole.size() > kMaxFileBytes)
        return false;
    text = std::move(whole);
    return true;
}

// A failed write is logged here with its reason, so SaveState can ignore the result.
bool WritePrivateFile(const std::string& path, const std::string& text)
{
    std::string error;
    if (!HasFileAccess())
        return false;
    if (gFileAccess->Write(path, text, error))
        return true;
    log_phonestore.log_(Qv::LogError, "phone store: cannot write \"%n\": %n", AsPure(path), AsPure(error));
    return false;
}

Store& Store::Get()
{
    static Store store;
    return store;
}

// Drops answers still waiting in m_Pending, and forgets the state file's path without touching the
// file. The observer and the request numbering are left alone, so ids handed out afterwards do not
// repeat earlier ones.
void Store::Reset()
{
    m_Available = false;
    m_CanMakePayments = true;
    m_AnswerRequests = true;
    m_Products.clear();
    m_SigningKeyPem.clear();
    m_StateFile.clear();
    m_Pending.clear();
    m_Cancelled.clear();
    m_Scripts.clear();
    m_Unfinished.clear();
    m_Owned.clear();
    m_Charges.clear();
    m_RequestCount = 0;
    m_NextTransaction = 1;
}

void Store::Configure(const std::string& dataFolder)
{
    const char* products = std::getenv("ZORUZOZ_STORE_PRODUCTS");
    const char* key = std::getenv("ZORUZOZ_STORE_SIGNING_KEY");
    // getenv gives null for an unset variable, from which no std::string may be made; the empty
    // text means "not set" in the other Configure.
    Configure(products ? products : "", key ? key : "", dataFolder);
}

// Starts from an empty store, so it can be called again with other files. Without a readable
// product file it stops early: the store stays unavailable and no state is loaded or saved.
void Store::Configure(const std::string& productFile, const std::string& signingKeyFile, const std::string& dataFolder)
{
    Reset();
    EnsureQueueProcess();
    if (productFile.empty()) {
        log_phonestore.log_(Qv::LogInfo, "store: not available (no product file set in ZORUZOZ_STORE_PRODUCTS)");
        return;
    }
    std::string text;
    if (!ReadFile(productFile, text)) {
        log_phonestore.log_(Qv::LogWarning, "store: not available (cannot read the product file \"%n\")",
                            AsPure(productFile));
        return;
    }
    m_Products = ParseProducts(text, productFile);
    // Set even when the product file turned out damaged and gave no products; requests are then
    // answered with an empty list.
    m_Available = true;
    if (signingKeyFile.empty()) {
        log_phonestore.log_(Qv::LogWarning, "store: no signing key set, receipts are not signed");
    } else if (!IsPrivateFile(signingKeyFile)) {
        // The key's mode is checked before its content is read. Each problem with the key costs
        // only the signatures, and purchases go on with unsigned receipts.
        log_phonestore.log_(Qv::LogWarning,
                            "store: the signing key \"%n\" is missing or readable by others (mode 0600 needed), "
                            "receipts are not signed",
                            AsPure(signingKeyFile));
    } else if (!ReadFile(signingKeyFile, m_SigningKeyPem)) {
        log_phonestore.log_(Qv::LogWarning, "store: cannot read the signing key \"%n\"", AsPure(signingKeyFile));
    }
    if (!dataFolder.empty()) {
        m_StateFile = dataFolder;
        if (m_StateFile.back() != '/')
            m_StateFile += '/';
        m_StateFile += kStateFileName;
        // Needs the lists emptied by Reset above, since ParseState adds to them.
        LoadState();
    }
}

// A file that does not parse, or has no list, gives no products at all, while a bad record costs
// just that record.
std::vector<Product> Store::ParseProducts(const std::string& text, const std::string& file)
{
    std::vector<Product> products;
    Qv::Config config;
    Qv::TextFileMessages messages;
    messages.setFileName(AsPure(file));
    if (!config.load(AsPure(text), messages) || !messages.isEmpty()) {
        log_phonestore.log_(Qv::LogWarning, "store: product file \"%n\" is damaged: %n", AsPure(file),
                            messages.getText());
        return products;
    }
    const Qv::ConfigValue* list = config.findConfigValue(Qv::PureString("Products"));
    if (!list || !list->isList()) {
        log_phonestore.log_(Qv::LogWarning, "store: product file \"%n\" has no Products list", AsPure(file));
        return products;
    }
    for (Qv::s32 i = 0; i < list->getCount(); ++i) {
        const Qv::Config* element = (*list)[i].getStruct();
        // Gives an empty text for a missing key, for a value that is not text and for a record
        // that is no struct, so the check below covers these cases together.
        auto text = [&](const char* key) {
            const Qv::ConfigValue* value = element ? element->findConfigValue(Qv::PureString(key)) : nullptr;
            return value && value->isText() ? Qv::stdString(value->getText()) : std::string();
        };
        Product product;
        product.id = text("ID");
        const std::string price = text("Price");
        char* end = nullptr;
        // With an empty price "end" stays null, which the check refuses. strtod also accepts "inf"
        // and "nan", hence the test for a finite value, and "1.99x" is caught by the character
        // left at "end".
        const double value = price.empty() ? -1.0 : std::strtod(price.c_str(), &end);
        product.currencyCode = text("Currency");
        if (!element || !IsWord(product.id) || !end || *end != 0 || !std::isfinite(value) || value < 0.0 ||
            value > 1.0e6 || product.currencyCode.size() != 3) {
            log_phonestore.log_(Qv::LogWarning,
                                "store: product file \"%n\": record %n skipped (needs ID, Price from 0 to "
                                "1000000 and a three-letter Currency)",
                                AsPure(file), i);
            continue;
        }
        product.price = float(value);
        product.title = text("Title");
        product.description = text("Description");
        // Exactly "1" means yes; another text or a missing key means no, so a product is kept as
        // owned unless its record says otherwise.
        product.consumable = text("Consumable") == "1";
        product.locale = text("Locale");
        product.formattedPrice = text("FormattedPrice");
        product.symbolFirst = text("SymbolFirst") == "1";
        products.push_back(product);
    }
    return products;
}

// Of two records with the same id the first wins. The pointer leads into m_Products and is good
// only until the store is reset or configured again.
const Product* Store::FindProduct(const std::string& id) const
{
    for (const Product& product : m_Products)
        if (product.id == id)
            return &product;
    return nullptr;
}

std::vector<std::string> Store::OwnedProducts() const
{
    std::vector<std::string> ids;
    for (const Receipt& receipt : m_Owned)
        ids.push_back(receipt.productId);
    return ids;
}

bool Store::IsUnfinished(const std::string& transactionId) const
{
    for (const Transaction& transaction : m_Unfinished)
        if (transaction.transactionId == transactionId)
            return true;
    return false;
}

// Looks the products up now and copies them into the queued answer. Unknown ids are left out, and
// an unavailable store answers with an empty list instead of staying silent.
int Store::RequestProducts(const std::vector<std::string>& ids)
{
    const int requestId = m_NextRequest++;
    ++m_RequestCount;
    // The request still gets its id and is counted, but no answer is queued for it.
    if (!m_AnswerRequests)
        return requestId;
    std::vector<Product> found;
    if (m_Available)
        for (const std::string& id : ids)
            if (const Product* product = FindProduct(id))
                found.push_back(*product);
    Queue([this, requestId, found] {
        // Checked at delivery, so a request can be cancelled up to the moment of its answer. The
        // entry is removed once it has served.
        const auto cancelled = std::find(m_Cancelled.begin(), m_Cancelled.end(), requestId);
        if (cancelled != m_Cancelled.end()) {
            m_Cancelled.erase(cancelled);
            return;
        }
        if (m_Observer)
            m_Observer->OnProductsResponse(requestId, found);
    });
    return requestId;
}

void Store::CancelRequest(int requestId)
{
    // Nothing is taken out of m_Pending; the queued answer finds the id here when its turn comes.
    m_Cancelled.push_back(requestId);
}

Transaction Store::MakeTransaction(const std::string& productId, TransactionState state)
{
    Transaction transaction;
    // Unique across restarts: the time, a random part and a counter.
    static std::random_device device;
    // Two 32-bit draws make 64 random bits, which become 16 hex digits below.
    const unsigned long long noise = (static_cast<unsigned long long>(device()) << 32) ^ device();
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(noise >> (8 * i));
    // Gives ids like "tx1700000000-0123456789abcdef-1". Letters, digits and dashes satisfy IsWord,
    // which the id must do to be read back from the state file.
    transaction.transactionId = "tx" + std::to_string(std::time(nullptr)) + "-" + ToHex(bytes, sizeof bytes) + "-" +
                                std::to_string(m_NextTransaction++);
    transaction.productId = productId;
    transaction.state = state;
    return transaction;
}

// Gives the signature as hex digits, or an empty text when there is no key or a step fails; the
// purchase itself goes on without it.
std::string Store::Sign(const Receipt& receipt) const
{
    if (m_SigningKeyPem.empty())
        return std::string();
    // The buffer is read in place and not copied, so m_SigningKeyPem has to stay unchanged while
    // bio is in use.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(m_SigningKeyPem.data(), int(m_SigningKeyPem.size())),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        log_phonestore.log_(Qv::LogWarning, "store: the signing key is no Ed25519 private key, receipt not signed");
        return std::string();
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const std::string text = receipt.SignedText();
    unsigned char signature[64];
    size_t length = sizeof signature;
    // Ed25519 takes the whole text in one call and hashes it itself, so the digest argument has to
    // be null.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()) != 1)
        return std::string();
    return ToHex(signature, length);
}

// Failed, deferred and purchasing transactions go straight to the observer and leave no record.
// The others are recorded and saved first, so an observer that calls FinishTransaction from its
// callback finds the entry to remove.
void Store::Deliver(const Transaction& transaction)
{
    Transaction delivered = transaction;
    if (delivered.state == TransactionState::Purchased || delivered.state == TransactionState::Restored) {
        // A restored transaction brings the receipt of its purchase and keeps that date and
        // signature; a new purchase gets its receipt here.
        if (delivered.receipt.transactionId.empty()) {
            delivered.receipt.transactionId = delivered.transactionId;
            delivered.receipt.productId = delivered.productId;
            delivered.receipt.date = std::int64_t(std::time(nullptr));
            delivered.receipt.signature = Sign(delivered.receipt);
        }
        if (!IsUnfinished(delivered.transactionId))
            m_Unfinished.push_back(delivered);
        const Product* product = FindProduct(delivered.productId);
        // Charges are matched by transaction id, so a script that delivers Purchased twice for one
        // payment charges once.
        const bool charged = std::any_of(m_Charges.begin(), m_Charges.end(), [&](const Receipt& r) {
            return r.transactionId == delivered.transactionId;
        });
        if (delivered.state == TransactionState::Purchased && !charged) {
            m_Charges.push_back(delivered.receipt);
            // Charge number 257 pushes out the oldest, which is at the front.
            if (m_Charges.size() > kChargesKept)
                m_Charges.erase(m_Charges.begin());
        }
        // Consumables, and products missing from the product file, are charged but not owned, so
        // they cannot be restored later.
        if (delivered.state == TransactionState::Purchased && product && !product->consumable) {
            bool owned = false;
            for (const Receipt& receipt : m_Owned)
                owned = owned || receipt.productId == delivered.productId;
            if (!owned)
                m_Owned.push_back(delivered.receipt);
        }
        SaveState();
    }
    if (m_Observer)
        m_Observer->OnTransactionsUpdated({delivered});
}

void Store::AddPayment(const std::string& productId)
{
    // Without a script the payment simply succeeds. A script is used up by one payment, so the
    // next payment for that product takes the next script or succeeds.
    std::vector<Outcome> steps{Outcome::Purchased};
    for (auto it = m_Scripts.begin(); it != m_Scripts.end(); ++it)
        if (it->productId == productId) {
            steps = it->steps;
            m_Scripts.erase(it);
            break;
        }
    // "Purchasing" in the next frame, then each step one frame after the one
    // before.
    struct Stepper {
        static void Run(Store* store, Transaction transaction, std::vector<Outcome> steps, size_t index)
        {
            if (index >= steps.size())
                return;
            // The function holds its own copies, as AddPayment has long returned when it runs;
            // "mutable" lets it change the state in its copy. Queuing the next step only after
            // this delivery puts each one a frame later: for Deferred and Purchased, frame 1 shows
            // Purchasing, frame 2 Deferred and frame 3 Purchased, under one transaction id.
            store->Queue([store, transaction, steps, index]() mutable {
                switch (steps[index]) {
                case Outcome::Purchased: transaction.state = TransactionState::Purchased; break;
                case Outcome::Failed: transaction.state = TransactionState::Failed; break;
                case Outcome::Deferred: transaction.state = TransactionState::Deferred; break;
                }
                store->Deliver(transaction);
                Run(store, transaction, steps, index + 1);
            });
        }
    };
    const Transaction transaction = MakeTransaction(productId, TransactionState::Purchasing);
    Queue([this, transaction, steps] {
        if (m_Observer)
            m_Observer->OnTransactionsUpdated({transaction});
        Stepper::Run(this, transaction, steps, 0);
    });
}

void Store::ScriptPurchase(const std::string& productId, const std::vector<Outcome>& steps)
{
    // Several scripts for one product are used in the order they were added. An empty one leaves
    // its payment at Purchasing.
    m_Scripts.push_back({productId, steps});
}

void Store::PushTransaction(const std::string& productId, TransactionState state)
{
    // The id is made now, the delivery comes with the next Pump, and no Purchasing is shown before
    // it.
    const Transaction transaction = MakeTransaction(productId, state);
    Queue([this, transaction] { Deliver(transaction); });
}

void Store::StorePagePurchase(const std::string& productId)
{
    Queue([this, productId] {
        // Looked up at delivery, so the product list of that moment counts. Without an observer,
        // or when it declines, no payment is made.
        const Product* product = FindProduct(productId);
        if (!product || !m_Observer || !m_Observer->ShouldAddStorePayment(*product))
            return;
        AddPayment(productId);
    });
}

void Store::FinishTransaction(const std::string& transactionId)
{
    const auto before = m_Unfinished.size();
    m_Unfinished.erase(std::remove_if(m_Unfinished.begin(), m_Unfinished.end(),
                                      [&](const Transaction& t) { return t.transactionId == transactionId; }),
                       m_Unfinished.end());
    // An unknown or already finished id changes nothing, so the file is not written again.
    // Ownership and charges stay in either case.
    if (m_Unfinished.size() != before)
        SaveState();
}

void Store::RestoreCompletedTransactions()
{
    Queue([this] {
        // Deliver adds to m_Owned for purchases only, so the list does not change under this loop;
        // that has to stay so. Each restored transaction counts as unfinished until it is finished
        // again.
        for (const Receipt& owned : m_Owned) {
            // A restored transaction keeps its original purchase's id.
            Transaction transaction;
            transaction.transactionId = owned.transactionId;
            transaction.productId = owned.productId;
            transaction.state = TransactionState::Restored;
            transaction.receipt = owned;
            Deliver(transaction);
        }
        // Comes after the last restored transaction in the same frame, and also when nothing is
        // owned.
        if (m_Observer)
            m_Observer->OnRestoreFinished();
    });
}

void Store::Queue(std::function<void()> deliver)
{
    // Whoever asks first, the queue process delivers the answer.
    EnsureQueueProcess();
    m_Pending.push_back({std::move(deliver)});
}

void Store::Pump()
{
    // Answers queued while delivering wait for the next frame.
    std::vector<Pending> due;
    // The swap leaves m_Pending empty before the first function runs. Were the list walked in
    // place, a function that calls Queue could move the elements while one of them is running.
    due.swap(m_Pending);
    for (Pending& pending : due)
        pending.deliver();
}

// Writes the three lists whole, one line per entry: T with the state's number for unfinished
// transactions, O for owned products and C for charges. The numbers of TransactionState are thus
// part of the file format.
void Store::SaveState() const
{
    if (m_StateFile.empty())
        return;
    std::string text = "# phone store state 1\n";
    for (const Transaction& t : m_Unfinished)
        text += "T " + std::to_string(int(t.state)) + " " + t.receipt.ToWords() + "\n";
    for (const Receipt& r : m_Owned)
        text += "O " + r.ToWords() + "\n";
    for (const Receipt& r : m_Charges)
        text += "C " + r.ToWords() + "\n";
    WritePrivateFile(m_StateFile, text);
}

void Store::LoadState()
{
    std::string text;
    // A missing or unreadable file means a store without earlier purchases.
    if (!ReadFile(m_StateFile, text))
        return;
    ParseState(text);
}

// Adds the entries to the present lists and returns whether each line was understood. A line that
// is not is counted and skipped while the rest is kept; the next SaveState writes the file without
// it.
bool Store::ParseState(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    int damaged = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        Receipt receipt;
        // In "T 1 tx1 gold 1700000000 -" the state's digit is at position 2 and the receipt's
        // words begin at 4. Unfinished entries are purchased or restored ones, so other state
        // digits count as damage.
        if (line.size() > 4 && line.compare(0, 2, "T ") == 0 && (line[2] == '1' || line[2] == '3') && line[3] == ' ' &&
            receipt.FromWords(line.substr(4))) {
            Transaction t;
            t.transactionId = receipt.transactionId;
            t.productId = receipt.productId;
            t.state = TransactionState(line[2] - '0');
            t.receipt = receipt;
            if (!IsUnfinished(t.transactionId))
                m_Unfinished.push_back(t);
        } else if (line.size() > 2 && line.compare(0, 2, "O ") == 0 && receipt.FromWords(line.substr(2))) {
            m_Owned.push_back(receipt);
        } else if (line.size() > 2 && line.compare(0, 2, "C ") == 0 && receipt.FromWords(line.substr(2))) {
            m_Charges.push_back(receipt);
            // The same limit as in Deliver: the newest charges are last in the file, so the front
            // is dropped.
            if (m_Charges.size() > kChargesKept)
                m_Charges.erase(m_Charges.begin());
        } else {
            ++damaged;
        }
    }
    if (damaged > 0)
        log_phonestore.log_(Qv::LogWarning, "store: state file \"%n\": %n damaged lines skipped", AsPure(m_StateFile),
                            damaged);
    return damaged == 0;
}

} // namespace PhoneStore
