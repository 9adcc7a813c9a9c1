/*
 * Keeps, for each store transaction, the token its grant was sent with, in memory and in a small
 * text file, so that a grant repeated after a restart can carry the same token. Configure has to
 * run first: it sets the file and replaces what is in memory. Remember and Forget then rewrite the
 * file on each change. sMEKBoosterGrant is the request that carries such a token: Create, fill the
 * request, Send, poll IsDone, read ErrorCode, Drop.
 */
#include "Process/MEK/MEKBoosterGrantTokens.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <sstream>

#include "Process/QanGameServer/QANGameServer.h"
#include "_linux/PhoneStore.h"
#include "base/format.h"
#include "base/log.h"

extern Qv::Log log_boosters;

namespace {

constexpr const char* FileName = "booster_grants.txt";

// An empty file name means that the tokens are kept in memory only.
struct sTokens {
    std::string file;
    std::map<std::string, Qv::u64> tokens;
};

sTokens& Tokens()
{
    static sTokens tokens;
    return tokens;
}

bool IsIdCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_' ||
           c == '-';
}

// An id is 1 to 128 characters with no space or line break, as these separate the fields and lines
// of the file.
bool IsId(const std::string& id)
{
    if (id.empty() || id.size() > 128)
        return false;
    for (char c : id)
        if (!IsIdCharacter(c))
            return false;
    return true;
}

// Writes the whole map anew. Id "a.1" with token 255 becomes the line "a.1 00000000000000ff". When
// the write fails, the tokens stay in memory and the next change tries again.
void Save()
{
    const sTokens& t = Tokens();
    if (t.file.empty())
        return;
    std::string text;
    for (const auto& entry : t.tokens) {
        char token[24];
        std::snprintf(token, sizeof(token), "%016" PRIx64, static_cast<std::uint64_t>(entry.second));
        text += entry.first + " " + token + "\n";
    }
    if (!PhoneStore::WritePrivateFile(t.file, text))
        log_boosters.log_(Qv::LogWarning, "boosters: %n could not be written", PhoneStore::AsPure(t.file));
}

} // namespace

void MEKBoosterGrantTokens::Configure(const std::string& dataFolder)
{
    sTokens& t = Tokens();
    // The old tokens go even when the new file is missing or cannot be read, so tokens of one
    // folder never end up in another folder's file.
    t.tokens.clear();
    t.file = dataFolder.empty() ? std::string() : dataFolder + "/" + FileName;
    std::string text;
    if (t.file.empty() || !PhoneStore::ReadFile(t.file, text))
        return;
    std::istringstream lines(text);
    std::string line;
    int skipped = 0;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        const size_t space = line.find(' ');
        const std::string id = space == std::string::npos ? std::string() : line.substr(0, space);
        const std::string hex = space == std::string::npos ? std::string() : line.substr(space + 1);
        char* end = nullptr;
        // The end pointer stays null unless there are exactly 16 characters, so "a.1 00ff" is
        // rejected below. A character that is no hex digit stops the conversion early and leaves
        // *end non-zero. Zero is refused because Find returns it for "no token".
        const unsigned long long token = hex.size() == 16 ? std::strtoull(hex.c_str(), &end, 16) : 0;
        if (!IsId(id) || !end || *end != '\0' || token == 0) {
            ++skipped;
            continue;
        }
        // If an id occurs twice, the later line wins. Skipped lines are not in the map, so the
        // next save drops them from the file.
        t.tokens[id] = token;
    }
    if (skipped > 0)
        log_boosters.log_(Qv::LogWarning, "boosters: %n damaged lines of %n skipped", Qv::fs32(skipped),
                          PhoneStore::AsPure(t.file));
}

Qv::u64 MEKBoosterGrantTokens::Find(const std::string& transactionId)
{
    const auto& tokens = Tokens().tokens;
    const auto found = tokens.find(transactionId);
    return found == tokens.end() ? 0 : found->second;
}

void MEKBoosterGrantTokens::Remember(const std::string& transactionId, Qv::u64 token)
{
    // An unchanged token costs no write; a different token for a known id replaces the old one.
    if (!IsId(transactionId) || token == 0 || Find(transactionId) == token)
        return;
    Tokens().tokens[transactionId] = token;
    Save();
}

void MEKBoosterGrantTokens::Forget(const std::string& transactionId)
{
    // An empty or unknown id erases nothing and writes nothing, so callers need not check it
    // first.
    if (Tokens().tokens.erase(transactionId) > 0)
        Save();
}

// ---------------------------------------------------------------------------
// The credit request


bool sMEKBoosterGrant::Create(Qv::u64 token)
{
    // Cancels an earlier attempt that is still running before its references are replaced; when no
    // manager is there, the grant stays empty.
    Drop();
    const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager = gQANGameServer.GetTransactionManager();
    if (!manager)
        return false;
    transaction = new PlatformLib::GameServerComplexTransaction(*manager, Qv::PureString("BoosterGrant"));
    transaction->SetTransactionToken(token);
    request = new PlatformLib::GameServerProfileRequest(Qv::PureString(""));
    return true;
}

void sMEKBoosterGrant::Send()
{
    // The caller adds its operations to the request between Create and this call. After a failed
    // Create nothing is sent.
    if (transaction && request)
        transaction->AddTransaction(PlatformLib::GameServerTransactionReference(request.Get()),
                                    PlatformLib::eGSComplexTransactionErrorHandling_Default);
}

// An empty grant counts as done, so a step waiting on it goes on and gets code 4 from ErrorCode.
bool sMEKBoosterGrant::IsDone() const { return !transaction || transaction->IsEnded(); }

// To be read once IsDone is true, as a request still running without an error also gives 0. The
// request's own code comes first, except 22, which only says that the transaction around it
// failed: request 22 with transaction 130 gives 130, and 22 is returned only when the transaction
// has no error.
int sMEKBoosterGrant::ErrorCode() const
{
    constexpr int ParentRequestFailed = 22;
    constexpr int InvalidPacket = 4;
    if (!transaction || !request)
        return InvalidPacket;
    if (request->HasError() && request->GetErrorCode() != ParentRequestFailed)
        return request->GetErrorCode();
    if (transaction->HasError())
        return transaction->GetErrorCode();
    if (request->HasError())
        return request->GetErrorCode();
    // A request the reply left without its part was not answered.
    if (request->IsCanceled() || transaction->IsCanceled())
        return InvalidPacket;
    return 0;
}

void sMEKBoosterGrant::Drop()
{
    // Only a running transaction is cancelled. A second call finds null references and changes
    // nothing.
    if (transaction && !transaction->IsEnded())
        transaction->Cancel();
    transaction = nullptr;
    request = nullptr;
}
