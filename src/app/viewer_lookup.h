// Where the documents of the viewer (TARNIK.TXT, TARNIK.YOU, TARNIK.DOC) and the help file
// TARNIK.HLP are found: the current folder first, then the home folder, which stands for the
// folder of the program that DOS reached along its search path. Names match whatever their
// case on disk.
#pragma once

#include <string>
#include <vector>

namespace tarnik {

// The folders searched, in order (the home folder is left out when it is the current one).
std::vector<std::string> document_folders(const std::string& home);

// The path of the first existing file of that name in those folders, or "" when none holds it.
std::string locate_document(const std::string& name, const std::string& home);

}  // namespace tarnik
