#ifndef ORPHANS_H
#define ORPHANS_H

// The judge's own children, and the orphans it adopts. A run that kills its
// runner (which a run of the judge's own user can) leaves its processes
// without a parent that sweeps them; the judge, a subreaper, adopts them
// and kills them, so that none outlives it, whichever user runs it.

#include <sys/types.h>

#include <cstdint>
#include <functional>

// Makes this process the subreaper of its descendants. Until then, no
// child is taken for an orphan: a program that judges in-process keeps its
// own children.
void adoptOrphans();

// fork(2), with the child known as one of the judge's own, never taken for
// an orphan; forgetChild once it is reaped.
pid_t forkChild();
// How many children forkChild has made so far.
std::uint64_t childrenForked();
void forgetChild(pid_t pid);

// Runs write, during which forkChild forks nothing. A file that a child
// is to run must be written so: a child forked while it is open for
// writing holds it open until it execs, and exec refuses a file open for
// writing anywhere ("Text file busy").
void withoutForks(const std::function<void()>& write);

// Kills and reaps every child of this process that forkChild did not make.
void killOrphans();

#endif
