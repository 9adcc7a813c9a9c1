#pragma once
// The logic lines of a ball manager and n number objects (n0 .. n(n-1),
// each holding its own index): a large logic graph for the benchmarks.
#include <string>
#include <vector>

inline std::vector<std::string> numberGraphLines(int count)
{
    std::vector<std::string> lines = {"bm = BallManager('BallManager')"};
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        lines.push_back("n" + n + " = IntNumber('N" + n + "')");
        lines.push_back("n" + n + ".Number = " + n);
    }
    return lines;
}
