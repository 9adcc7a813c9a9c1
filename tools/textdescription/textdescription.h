#pragma once
// The frame shared by our tools that build a file from a small text
// description (meshgen, wavgen): "INPUT OUTPUT" or "--help" on the command
// line, and the items of INPUT one per line, '#' starting a comment.
// Exit status of such tools: 0 done, 1 bad input, 2 bad usage.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace TextDescription {

// Checks the arguments and opens INPUT. -1 when the tool goes on; otherwise
// the exit status (help printed, bad usage, INPUT unreadable: all reported).
// An argument that looks like an option and is none is bad usage, not a file.
inline int openInput(int argc, char** argv, const char* tool, void (*printUsage)(std::FILE*), std::ifstream& in)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            printUsage(stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "%s: unknown option '%s' (see --help)\n", tool, argv[i]);
            return 2;
        }
    }
    if (argc != 3) {
        std::fprintf(stderr, "%s: expected INPUT and OUTPUT (see --help)\n", tool);
        return 2;
    }
    in.open(argv[1]);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, argv[1], std::strerror(errno));
        return 1;
    }
    return -1;
}

// The next line that holds an item, without its comment, as words whose
// first is the item's kind. False at the end of the input.
inline bool nextItem(std::istream& in, std::istringstream& words, std::string& kind, int& lineNumber)
{
    std::string line;
    while (std::getline(in, line)) {
        ++lineNumber;
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        words.clear();
        words.str(line);
        if (words >> kind)
            return true;
    }
    return false;
}

// Reports what is wrong with a line of INPUT ("tool: INPUT:LINE: problem");
// the exit status of bad input.
inline int badLine(const char* tool, const char* input, int lineNumber, const std::string& problem)
{
    std::fprintf(stderr, "%s: %s:%d: %s\n", tool, input, lineNumber, problem.c_str());
    return 1;
}

} // namespace TextDescription
