#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("zoruzoz: engine base library only; nothing to play yet.\n");
    return 0;
}
