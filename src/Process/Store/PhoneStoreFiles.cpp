// The phone store's files (its state, the entitlement records, the product
// and key files) are read and written as the player profile's are: whole
// reads, writes through a synced temporary file renamed over the old one.
// Installed as the store library loads, so the store never runs without it.
#include <string>

#include "Process/ProfileFileIO.h"
#include "_linux/PhoneStore.h"

namespace {

class cPhoneStoreProfileFiles final : public PhoneStore::FileAccess {
public:
    bool Read(const std::string& path, std::string& text) override
    {
        RCOReference<DataBuffer> data;
        if (ProfileFiles::ReadWholeFile(PhoneStore::AsPure(path), data) != ProfileFiles::ReadResult::Read || !data)
            return false;
        text.assign(reinterpret_cast<const char*>(data->GetData()), data->GetSize());
        return true;
    }

    bool Write(const std::string& path, const std::string& text, std::string& error) override
    {
        Qv::String reason;
        if (ProfileFiles::WriteWholeFile(PhoneStore::AsPure(path), text.data(), unsigned(text.size()), reason))
            return true;
        error.assign(reason.chars() ? reason.chars() : "", size_t(reason.length() > 0 ? reason.length() : 0));
        return false;
    }
};

cPhoneStoreProfileFiles gPhoneStoreProfileFiles;
[[maybe_unused]] const bool gPhoneStoreFilesInstalled = (PhoneStore::InstallFileAccess(&gPhoneStoreProfileFiles), true);

} // namespace
