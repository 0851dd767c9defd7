#ifndef GROUPS_H
#define GROUPS_H

// The mistakes a class shares. Two students share one when their programs
// fail the same behaviour and each fails the other's shrunk session of it
// the same way: the same round, and the same wrong output there
// (Mistake.h). A group is shown by the smallest session of its members.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Verdict.h"
#include "sessions/Behaviours.h"

struct MistakeGroup {
  Behaviour behaviour = Behaviour::kCreate;
  std::string name;                   // the mistake in a few words (mistakeName)
  std::vector<std::string> students;  // in name order
  Counterexample session;             // the session that shows it, with its mistake
};

// Whether the program (an index into the verdicts) fails the session of
// example, on behaviour, with example's mistake: asked only where its own
// session of that behaviour is another.
using FailsSameWay =
    std::function<bool(std::size_t program, Behaviour behaviour, const Counterexample& example)>;

// A group's name, from its behaviour and the mistake its session shows.
std::string groupName(Behaviour behaviour, const Counterexample& session);

// The groups of one behaviour among the programs that fail it, the group
// of the smallest session first.
std::vector<MistakeGroup> groupsOfBehaviour(const std::vector<ProgramVerdict>& verdicts,
                                            Behaviour behaviour, const FailsSameWay& failsSameWay);

// Largest first, then in behaviour order, then by their first student.
void sortGroups(std::vector<MistakeGroup>* groups);

// Groups of shards judged apart, as one: two join where their sessions and
// mistakes are the same, as one judge of the whole class would find them
// without another run.
std::vector<MistakeGroup> mergeGroups(const std::vector<std::vector<MistakeGroup>>& shards);

#endif
