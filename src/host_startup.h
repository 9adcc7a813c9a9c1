#pragma once
// What the program does with the table catalogue until the application
// shell exists: it sets the applet's game-data path to the "data" folder
// beside the program (its text package), points the library folder at the tables (the folder given
// on the command line, else the "data/tables" folder beside the program),
// reads the catalogue and the profile, prints the catalogue, and saves the
// profile at the end.
#include <stdio.h>

namespace Qv {
class GraphicsContext;
}

// libraryFolder: null for the program's own tables; a relative folder is
// taken from the working directory. context: the display's graphics context
// (icons are uploaded to it), or null.
void startTableHost(const char* libraryFolder, Qv::GraphicsContext* context);
// One line per table of the published catalogue.
void printTableCatalogue(FILE* out);
// Saves what the profile was asked to keep and empties the catalogue (its
// icons go while the graphics context still exists).
void stopTableHost();
