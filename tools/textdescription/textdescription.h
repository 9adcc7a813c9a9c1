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
inline int openInput(int argc, char** argv, const char* tool, void (*printUsage)(std::FILE*), std::ifstream& in)
{
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        printUsage(stdout);
        return 0;
    }
    if (argc != 3) {
        printUsage(stderr);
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

} // namespace TextDescription
