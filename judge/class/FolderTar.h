#ifndef FOLDERTAR_H
#define FOLDERTAR_H

// A folder of the judge's, as a tar stream: how a submission's copy goes
// into the sandbox where it is built (tar -x reads it on standard input).
// Files and folders only; names of any length (GNU's long names).

#include <optional>
#include <string>

// Nothing when the folder cannot be read whole.
std::optional<std::string> tarOfFolder(const std::string& folder);

#endif
