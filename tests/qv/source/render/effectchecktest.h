/*
 * Calls the command's entry function in the same process and catches what it writes in two
 * temporary files, which are then read back as strings; another helper lists the sample effects.
 */
#pragma once
// Running the effectcheck command inside a test program.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "effectcheck.h"

namespace effectchecktest {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Rewinds first, as writing left the position at the end, and closes f, so the caller must not use
// it again.
inline std::string readAll(std::FILE* f)
{
    std::string s;
    std::rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        s.append(buffer, n);
    std::fclose(f);
    return s;
}

inline ToolRun run(std::vector<std::string> args)
{
    args.insert(args.begin(), "effectcheck");
    // The pointers borrow from the strings in args, so args must not change after this.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = EffectCheck::run(int(argv.size()), argv.data(), out, err);
    return {status, readAll(out), readAll(err)};
}

// The sample effects of data/effects, sorted.
inline std::vector<std::string> sampleEffects()
{
    std::vector<std::string> files;
    // If the directory cannot be opened, the list stays empty.
    if (DIR* dir = opendir(ZZ_EFFECTS_DIR)) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".fx") == 0)
                files.push_back(std::string(ZZ_EFFECTS_DIR) + "/" + name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace effectchecktest
