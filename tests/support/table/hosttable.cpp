/*
 * Sets up a table for tests from a folder of files and turns its state into short strings to
 * compare. A test fills a TableFolder first, then makeHost builds and initialises the table from
 * it; the remaining functions report the nudge, camera calls and ball attachments.
 */
#include "support/table/hosttable.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game_flow.h"
#include "play_table.h"
#include "support/logic/logictext.h"

namespace zztest {

TableFolder::TableFolder()
{
    m_info.rootPath = Qv::String((m_dir.path() + "/").c_str());
    m_info.gfxPath = Qv::String((m_dir.path() + "/gfx/").c_str());
    m_info.version = 0;
    m_info.contextId = -1;
}

void TableFolder::addFile(const std::string& relativePath, const std::string& content)
{
    const std::filesystem::path path = std::filesystem::path(m_dir.path()) / relativePath;
    // An ofstream does not create missing folders, so the parents come first.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

bool TableFolder::hasFile(const std::string& relativePath) const
{
    return std::filesystem::exists(m_dir.file(relativePath));
}

void TableFolder::addLogic(const std::string& relativeFolder, const std::string& file,
                           const std::vector<std::string>& lines)
{
    addFile(relativeFolder + "/" + file, logicText(lines));
}

std::unique_ptr<FRTable> makeHost(TableFolder& folder, int mode, const WYNTweaks& tweaks)
{
    auto host = std::make_unique<FRTable>(&folder.info(), mode, tweaks, 13, 0, -1);
    // Both models must be in the folder to be loaded: with just one of them the whole queue is
    // dropped.
    host->AddToLoadRepository("table.qvm", "score.qvm");
    // The scene's queued files are read when the folder has the models;
    // without them the scene has none (and nothing stays queued).
    if (folder.hasFile("gfx/table.qvm") && folder.hasFile("gfx/score.qvm"))
        gameFlow.getLoadRepository().load_(nullptr, false);
    else
        gameFlow.getLoadRepository().removeAll();
    host->Initialize();
    host->PostInitialize();
    return host;
}

std::string takeNudge(FRTable& host)
{
    Table& scene = *host.scene;
    if (scene.m_nudgePhase < 0.0f)
        return "";
    // Marks the nudge as taken, so a second call returns an empty string until the scene sets a
    // phase of 0 or more again.
    scene.m_nudgePhase = -1.0f;
    std::ostringstream out;
    out << scene.m_nudgeAmplitudeX << " " << scene.m_nudgeAmplitudeZ;
    return out.str();
}

void CameraCallRecorder::CameraCall(const Qv::PureString& call)
{
    calls.emplace_back(call.chars(), static_cast<size_t>(call.length()));
}

std::string CameraCallRecorder::take()
{
    std::string out;
    for (const std::string& c : calls)
        out += (out.empty() ? "" : ", ") + c;
    // Each call is reported once: after "a" and "b" this returns "a, b", and then an empty string.
    calls.clear();
    return out;
}

std::string ballAttachments(FRTable& host)
{
    const Table& scene = *host.scene;
    std::ostringstream out;
    for (int i = 0; i < scene.m_ballAttachmentCount; ++i) {
        const Table::BallAttachment& a = scene.m_ballAttachments[i];
        const Qv::PureString name = a.node->getName().view();
        // Node "Hook" with ball 2, mode 1 and smoothing 0.5 reads "Hook 2 1 0.5"; the cast prints
        // the mode as a number.
        out << (i ? ", " : "") << std::string(name.chars(), size_t(name.length())) << " " << a.ball << " "
            << int(a.mode) << " " << a.smoothing;
    }
    return out.str();
}

} // namespace zztest
