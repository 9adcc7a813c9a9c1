#pragma once
// zztest::TableFolder and makeHost: the table host (FRTable) over a table
// made in a test: a folder in the table package layout whose logic file is
// written from text lines ("game/FR/skeleton_00.py", or a versioned
// folder), and whose models (gfx/table.qvm and gfx/score.qvm) a test may
// write (file()), with a catalogue entry rooted at it. The
// host parses the file when it is made; makeHost also runs its resources
// (the models are read when the folder has both) and initialisation, so the
// table is ready to step frame by frame (FRTable::Process).
#include <memory>
#include <string>
#include <vector>

#include "CFrond/WYN/WYN.h"
#include "support/testsupport.h"
#include "table_info.h"

namespace zztest {

class TableFolder {
public:
    // An empty folder: version 0, no context id.
    TableFolder();
    // The logic text of the lines as relativeFolder/file.
    void addLogic(const std::string& relativeFolder, const std::string& file, const std::vector<std::string>& lines);
    void addFile(const std::string& relativePath, const std::string& content);
    // The path of a file of the folder.
    std::string file(const std::string& relativePath) const { return m_dir.file(relativePath); }
    bool hasFile(const std::string& relativePath) const;
    TableInfo& info() { return m_info; }

private:
    TempDir m_dir;
    TableInfo m_info;
};

// A host over the folder's logic (single play unless told), with its
// resources added and initialised.
std::unique_ptr<FRTable> makeHost(TableFolder& folder, int mode = 0, const WYNTweaks& tweaks = WYNTweaks());

// What the logic asked of the host's scene, read off the scene:
//   - the push FRTable::Nudge gave it since the last take, as "x z" (empty
//     for none); the push is taken, so the scene (which ignores pushes while
//     one runs) takes the next one at once;
//   - the nodes that follow balls, "node ball mode smoothing" per attachment
//     in the scene's order, joined with ", ".
std::string takeNudge(FRTable& host);
std::string ballAttachments(FRTable& host);

} // namespace zztest
