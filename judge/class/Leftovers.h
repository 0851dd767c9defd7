#ifndef LEFTOVERS_H
#define LEFTOVERS_H

// What a judge leaves of its builds (the students' programs) when it is
// ended early. While it runs it holds a lock on its build folder; SIGINT,
// SIGTERM and SIGHUP remove that folder before the judge ends; and a later
// judge removes those whose lock no judge holds any more, as a judge
// killed by SIGKILL leaves them.

#include <string>

// Makes a folder from pattern (mkdtemp's, its last six letters chosen at
// random) and holds it as this judge's: locked, and removed on those
// signals, named for their handler before it is made, so that none, in
// any thread, comes between. False, with errno, when it cannot be made;
// lock is then for releaseBuildFolder (-1 when it could not be locked).
bool makeAndHoldBuildFolder(std::string& pattern, int* lock);
void releaseBuildFolder(int lock);

// Removes the folders in parent whose names start with prefix, that are
// this user's, that no judge holds, and that are older than a minute (one
// just made may not be held yet). A link is never followed.
void sweepLeftBuildFolders(const std::string& parent, const std::string& prefix);

#endif
