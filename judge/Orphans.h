#ifndef ORPHANS_H
#define ORPHANS_H

// The judge's own children, and the orphans it adopts. A run that kills its
// runner (which a run of the judge's own user can) leaves its processes
// without a parent that sweeps them; the judge, a subreaper, adopts them
// and kills them, so that none outlives it, whichever user runs it.

#include <sys/types.h>

// Makes this process the subreaper of its descendants. Until then, no
// child is taken for an orphan: a program that judges in-process keeps its
// own children.
void adoptOrphans();

// fork(2), with the child known as one of the judge's own, never taken for
// an orphan; forgetChild once it is reaped.
pid_t forkChild();
void forgetChild(pid_t pid);

// Kills and reaps every child of this process that forkChild did not make.
void killOrphans();

#endif
