#pragma once
// Platform page services (_linux/ViewControllers.h) that answer from the
// test's fields and record what the pages open, installed while the object
// lives; the services installed before come back at its end.
#include <map>
#include <string>
#include <vector>

#include "_linux/ViewControllers.h"

namespace zztest {

class RecordingPageServices {
public:
    RecordingPageServices() : m_saved(sPlatformPageServices::Get())
    {
        current() = this;
        sPlatformPageServices services;
        services.text = [](const Qv::PureString& key, Qv::Ucs2& text) {
            const auto found = current()->texts.find(key.length() > 0 ? std::string(key.chars(), std::size_t(key.length())) : std::string());
            if (found == current()->texts.end())
                return false;
            text = Qv::Ucs2(Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(found->second.data()),
                                         Qv::s32(found->second.size())));
            return true;
        };
        services.gameDataPath = [] { return Qv::String(current()->gameDataPath.c_str()); };
        services.drawableSize = [](int& width, int& height) {
            width = current()->width;
            height = current()->height;
        };
        services.openAddress = [](const Qv::PureString& address) { return current()->open("address ", address); };
        services.openLocalFile = [](const Qv::PureString& path) { return current()->open("file ", path); };
        sPlatformPageServices::Install(services);
    }
    ~RecordingPageServices()
    {
        sPlatformPageServices::Install(m_saved);
        current() = nullptr;
    }
    RecordingPageServices(const RecordingPageServices&) = delete;
    RecordingPageServices& operator=(const RecordingPageServices&) = delete;

    // The answers.
    std::map<std::string, std::u16string> texts;
    std::string gameDataPath;
    int width = 0;
    int height = 0;
    bool opens = true;
    // What was asked to open, in order: "address <address>", "file <path>".
    std::vector<std::string> opened;

private:
    static RecordingPageServices*& current()
    {
        static RecordingPageServices* installed = nullptr;
        return installed;
    }
    bool open(const char* kind, const Qv::PureString& what)
    {
        opened.push_back(kind + (what.length() > 0 ? std::string(what.chars(), std::size_t(what.length())) : std::string()));
        return opens;
    }

    sPlatformPageServices m_saved;
};

} // namespace zztest
