#pragma once
// What the screens' tests of one program share: the engine, installed once
// for the program, and the small helpers several test files read their
// configurations, texts and reported calls through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/callrecord.h"
#include "base/memoryinputstream.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"
#include "string_table.h"
#include "support/engineenvironment.h"

namespace zzscreens {

// The program's engine (support/engineenvironment.h), one for the whole
// program however many of its test files include this.
inline ::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

// The whole file.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's GUI configuration of that name, as the sources give it.
inline std::string SourceConfig(const char* name)
{
    std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + "configs/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The string table holds these entries ("[KEY]{text}" lines, UTF-8) and
// nothing from files.
inline void FillTable(StringTable& table, const std::string& entries)
{
    const std::string list = "<UTF-8>\n" + entries;
    Qv::MemoryInputStream stream(list.data(), static_cast<Qv::s32>(list.size()));
    table.readList(stream);
    table.addFile(Qv::PureString("/nonexistent/none"), true, false);
}

// The reported calls recorded so far.
inline std::vector<std::string> Calls()
{
    std::vector<std::string> out;
    for (const Qv::String& call : zztest::recordedCalls())
        out.emplace_back(call.chars(), size_t(call.length()));
    return out;
}

// The text's bytes.
inline std::string S(const Qv::PureString& text) { return std::string(text.chars(), size_t(text.length())); }

// The text in ASCII, '#' for every other unit.
inline std::string S(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += text.units()[i] < 128 ? char(text.units()[i]) : '#';
    return out;
}

} // namespace zzscreens
