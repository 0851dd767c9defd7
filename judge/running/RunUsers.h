#ifndef RUNUSERS_H
#define RUNUSERS_H

// The users that runs take when the judge runs as root: one for each
// worker, held for as long as the judge judges, so that no two judges at
// once share one (a run's sweep kills every process of its user). A user
// is held by a lock file in /run/testqueue-judge and by an abstract socket
// of its own name, which every root on the machine sees alike (it belongs
// to the network namespace, not to a file system); a user that runs
// anything already is passed over.

#include <cstdint>
#include <map>
#include <vector>

// How many processes each real user runs now, of those this process sees.
std::map<unsigned, std::uint64_t> processesByUser();

class RunUsers {
 public:
  // count users from base on; none when base is 0. Throws
  // std::runtime_error when they cannot be held.
  RunUsers(unsigned base, int count);
  ~RunUsers();
  RunUsers(const RunUsers&) = delete;
  RunUsers& operator=(const RunUsers&) = delete;

  // The user of worker's runs, or 0: the judge's own.
  unsigned of(int worker) const {
    return users_.empty() ? 0 : users_[static_cast<std::size_t>(worker)];
  }

 private:
  bool hold(unsigned user);

  std::vector<unsigned> users_;
  std::vector<int> locks_;
};

#endif
