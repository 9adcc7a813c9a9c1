#pragma once
// The program's data and tables as the start-up reads them: its own packages
// (its texts among them) lie in the "data" folder beside the program; the
// tables in the library folder (the folder given on the command line, else
// "data/tables" beside the program). The start-up reads the catalogue and
// hands the profile its services; at the end the profile is saved and the
// catalogue emptied.
#include <stdio.h>

#include <string>

// The "data/" folder beside the program, with its closing slash.
std::string programDataFolder();
// The library folder the start-up will use: null for the program's own
// tables; a relative folder is taken from the working directory.
void setTableLibraryFolder(const char* libraryFolder);
// The library folder, the catalogue of its tables and the profile's
// services (its default high scores among them).
void startTableHost();
// One line per table of the published catalogue.
void printTableCatalogue(FILE* out);
// Saves what the profile was asked to keep and empties the catalogue (its
// icons go while the graphics context still exists).
void stopTableHost();
