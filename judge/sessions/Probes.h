#ifndef PROBES_H
#define PROBES_H

// Asking a program's queue what it holds. After any round, the choices
// that show the queue and change nothing (6, 5, 1 and 2: the probes) have
// answers that the reference's queue fixes; where the program's part from
// them, its queue is out of step with the reference's. A session with the
// probes after each of its rounds tells in one run where that began.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sessions/ReferenceRun.h"
#include "sessions/RoundsRead.h"

enum class Probe { kPrintArray, kPrintQueue, kEmptyTest, kFullTest };
constexpr std::size_t kProbeCount = 4;

// Which probes tell of a program's queue. Each is asked where the queue is
// surely the reference's, after create and after each of four inserts; one
// the program answers wrong there is wrong of itself and tells nothing.
// The tests of empty and full only count where the printout in order
// cannot be used: it shows what they would.
struct ProbeTrust {
  std::array<bool, kProbeCount> trusted{true, true, true, true};
};
std::string trustSession();
ProbeTrust trustFrom(const ReferenceRun& run, const RoundsRead& read);

// A session with the probes after each round before its last, wherever the
// round's input ends at white space (elsewhere they would change what the
// next round reads).
struct ProbedSession {
  std::string input;
  ReferenceRun run;  // the reference's, on input
  // For each point (after 0, 1, ... rounds), where its probes begin among
  // the probed session's rounds; none for the first point, and wherever no
  // probe was put.
  std::vector<std::optional<std::size_t>> probesAt;
};
ProbedSession probedSession(const ReferenceRun& run, std::string_view input);

// True when the session can be cut, or probed, after its first rounds
// rounds: only white space stands there, and no text a read left, which
// the next round reads.
bool cutsAfter(const ReferenceRun& run, std::string_view input, std::size_t rounds);

// For each point, whether the program's queue is in step there: all its
// trusted probes answered right. A point without probes takes the point
// before's; the first point is in step.
std::vector<bool> inStep(const ProbedSession& probed, const RoundsRead& read,
                         const ProbeTrust& trust);

// What shows that the queue is out of step at a point: the probe, and the
// reference's answer and the program's to it.
struct ProbeEvidence {
  Probe probe;
  std::string expected;
  std::string actual;
};
std::optional<ProbeEvidence> evidenceAt(const ProbedSession& probed, const RoundsRead& read,
                                        const ProbeTrust& trust, std::size_t point);
// "prints in order", "prints its array", "answers the empty test",
// "answers the full test".
const char* probeVerb(Probe probe);

// The session cut after its first rounds rounds, and ended as it ends.
std::string cutSession(const ReferenceRun& run, std::string_view input, std::size_t rounds);

// The session cut after rounds rounds, then an insert of marker and a
// printout of the array, then its end: where marker lands tells where rear
// stands, which an empty queue's probes cannot show.
std::string markerSession(const ReferenceRun& run, std::string_view input, std::size_t rounds,
                          int marker);

#endif
