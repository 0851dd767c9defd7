#include "class/Groups.h"

#include <algorithm>
#include <tuple>

namespace {

const Counterexample* exampleOf(const ProgramVerdict& verdict, Behaviour behaviour) {
  const BehaviourResult& result = verdict.behaviours[static_cast<std::size_t>(behaviour)];
  if (!verdict.scored || result.passed || !result.counterexample) return nullptr;
  return &*result.counterexample;
}

// Smaller sessions first, so that a group's first member shows it best.
bool smaller(const Counterexample& a, const Counterexample& b) {
  return std::make_tuple(a.input.size(), std::cref(a.input)) <
         std::make_tuple(b.input.size(), std::cref(b.input));
}

bool sameSession(const Counterexample& a, const Counterexample& b) {
  return a.input == b.input && a.mistake == b.mistake;
}

}  // namespace

std::string groupName(Behaviour behaviour, const Counterexample& session) {
  return mistakeName(behaviour, session.mistake, runReference(session.input));
}

std::vector<MistakeGroup> groupsOfBehaviour(const std::vector<ProgramVerdict>& verdicts,
                                            Behaviour behaviour, const FailsSameWay& failsSameWay) {
  std::vector<std::size_t> failing;
  for (std::size_t p = 0; p < verdicts.size(); ++p)
    if (exampleOf(verdicts[p], behaviour) != nullptr) failing.push_back(p);
  std::stable_sort(failing.begin(), failing.end(), [&](std::size_t a, std::size_t b) {
    return smaller(*exampleOf(verdicts[a], behaviour), *exampleOf(verdicts[b], behaviour));
  });
  std::vector<MistakeGroup> groups;
  std::vector<std::size_t> firsts;  // each group's first member, whose session shows it
  for (const std::size_t p : failing) {
    const Counterexample& mine = *exampleOf(verdicts[p], behaviour);
    std::size_t joined = 0;
    for (; joined < groups.size(); ++joined) {
      const Counterexample& theirs = groups[joined].session;
      if (mine.input == theirs.input
              ? mine.mistake == theirs.mistake
              : failsSameWay(p, behaviour, theirs) && failsSameWay(firsts[joined], behaviour, mine))
        break;
    }
    if (joined == groups.size()) {
      groups.push_back({behaviour, groupName(behaviour, mine), {}, mine});
      firsts.push_back(p);
    }
    groups[joined].students.push_back(verdicts[p].name);
  }
  for (MistakeGroup& group : groups) std::sort(group.students.begin(), group.students.end());
  return groups;
}

void sortGroups(std::vector<MistakeGroup>* groups) {
  std::stable_sort(groups->begin(), groups->end(),
                   [](const MistakeGroup& a, const MistakeGroup& b) {
                     return std::make_tuple(b.students.size(), a.behaviour, a.students.front()) <
                            std::make_tuple(a.students.size(), b.behaviour, b.students.front());
                   });
}

std::vector<MistakeGroup> mergeGroups(const std::vector<std::vector<MistakeGroup>>& shards) {
  std::vector<MistakeGroup> merged;
  for (const std::vector<MistakeGroup>& shard : shards)
    for (const MistakeGroup& group : shard) {
      const auto same = std::find_if(merged.begin(), merged.end(), [&](const MistakeGroup& m) {
        return m.behaviour == group.behaviour && sameSession(m.session, group.session);
      });
      if (same == merged.end()) {
        merged.push_back(group);
        continue;
      }
      same->students.insert(same->students.end(), group.students.begin(), group.students.end());
      std::sort(same->students.begin(), same->students.end());
    }
  sortGroups(&merged);
  return merged;
}
