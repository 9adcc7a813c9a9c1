/*
 * Passes the arguments and the standard streams to run() and returns its status.
 */
#include <cstdio>

#include "effectcheck.h"

int main(int argc, char** argv)
{
    return EffectCheck::run(argc, argv, stdout, stderr);
}
