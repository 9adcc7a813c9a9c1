/*
 * Passes the command line to modelGenMain, whose result becomes the exit status.
 */
#include "modelgen.h"

int main(int argc, char** argv)
{
    return ModelTool::modelGenMain(argc, argv);
}
