#include "sessions/Charges.h"

#include <algorithm>
#include <set>

#include "TestQueueMenu.h"
#include "sessions/RoundsRead.h"

namespace {

std::size_t index(Behaviour behaviour) { return static_cast<std::size_t>(behaviour); }

bool exited(const RunResult& run) { return run.ending == RunResult::Ending::Exited; }

// The smallest positive integer that no slot of the queue holds.
int markerFor(const TOura& queue) {
  const std::set<int> held(std::begin(queue.array), std::end(queue.array));
  int marker = 1;
  while (held.count(marker) > 0) ++marker;
  return marker;
}

// One session's charging, of a run that exited by itself, or of a session
// cut short before a run that did not.
class SessionCharger {
 public:
  SessionCharger(std::string_view input, const ReferenceRun& reference,
                 const ChargeContext& context, SessionMarks* marks)
      : input_(input), reference_(reference), context_(context), marks_(*marks) {}

  // Judges the first rounds rounds of a run that exited, and its end when
  // those are all of them.
  void judgeRun(const RunResult& run, std::size_t rounds) {
    const RoundsRead read = readRounds(reference_, run.output, context_.strict);
    if (read.promptRight)
      marks_.right[index(Behaviour::kPrompt)] = true;
    else
      charge({Behaviour::kPrompt, 1, ChargeReason::kPrompt, std::nullopt, 0,
              "your prompt is \"" + std::string(read.prompt) + "\""});
    const std::vector<bool> inStep = probe(read, rounds);
    std::size_t chargedPoint = 0;  // the last point at which a queue went out of step
    for (std::size_t round = 0; round < rounds; ++round) {
      const RoundRead& got = read.rounds[round];
      if (got.right) {
        if (inStep[round]) judgedRight(round);
        continue;
      }
      const bool noQueueGivesIt = got.arrived && !couldAnswer(reference_, round, got.answer);
      if (inStep[round] || noQueueGivesIt) {
        // Another layout changes what a round reads, not how its answer is
        // worded: an answer no queue gives, with every round answered once,
        // is no fault of the layout's.
        chargeRound(round, ChargeReason::kAnswer, got.answer, !(noQueueGivesIt && read.oneForOne));
        continue;
      }
      // Out of step before this round: charged where that began, once.
      std::size_t point = round;
      while (point > 0 && !inStep[point - 1]) --point;
      if (point == 0 || point == chargedPoint) continue;
      chargedPoint = point;
      chargeOutOfStep(point);
    }
    if (rounds == reference_.steps.size() && inStep[rounds - 1] && read.rounds[rounds - 1].arrived)
      judgeExit(run);
  }

  // A run that crashed, hung or lost its output: charged to the first
  // round whose cut session does so too; the rounds before, from the run of
  // the session cut just before it.
  void judgeStop(const RunResult& run) {
    const std::size_t rounds = reference_.steps.size();
    // Where the session may be cut, and last the whole session, which stops.
    std::vector<std::size_t> cuts;
    for (std::size_t point = 1; point < rounds; ++point)
      if (cutsAfter(reference_, input_, point)) cuts.push_back(point);
    cuts.push_back(rounds);
    RunResult stopped = run;
    const auto stops = [&](std::size_t cut) {
      const std::string input = cutSession(reference_, input_, cut);
      RunResult result = context_.run(input, runReference(input));
      if (exited(result)) return false;
      stopped = std::move(result);
      return true;
    };
    // The first cut that stops: the first, else by halving.
    std::size_t dies = cuts.size() - 1;
    std::size_t lives = SIZE_MAX;  // the last cut known to end by itself
    if (dies > 0 && stops(cuts.front())) {
      dies = 0;
    } else if (dies > 0) {
      lives = 0;
      while (dies - lives > 1) {
        const std::size_t middle = lives + (dies - lives) / 2;
        (stops(cuts[middle]) ? dies : lives) = middle;
      }
    }
    const std::size_t diesAt = cuts[dies];
    charge({behaviourOfRound(reference_, diesAt - 1), diesAt, ChargeReason::kStopped, std::nullopt,
            0, context_.howItEnded(stopped)});
    if (lives == SIZE_MAX) return;
    const std::size_t livesAt = cuts[lives];
    const std::string cut = cutSession(reference_, input_, livesAt);
    const ReferenceRun cutReference = runReference(cut);
    const RunResult cutRun = context_.run(cut, cutReference);
    if (!exited(cutRun)) return;
    SessionMarks cutMarks;
    SessionCharger(cut, cutReference, context_, &cutMarks).judgeRun(cutRun, livesAt);
    for (const Charge& charge : cutMarks.charges) this->charge(charge);
    for (std::size_t b = 0; b < kBehaviourCount; ++b)
      if (cutMarks.right[b]) marks_.right[b] = true;
  }

 private:
  // Whether the queue is in step before each round, from one probed run
  // when some wrong round's answer could come from another queue; in step
  // throughout when none could.
  std::vector<bool> probe(const RoundsRead& read, std::size_t rounds) {
    const std::size_t points = reference_.steps.size();
    std::vector<bool> inStep(points, true);
    bool needed = false;
    for (std::size_t round = 0; round < rounds && !needed; ++round) {
      const RoundRead& got = read.rounds[round];
      needed = !got.right && (!got.arrived || couldAnswer(reference_, round, got.answer));
    }
    if (!needed) return inStep;
    probed_ = probedSession(reference_, input_);
    // The reading points into the run's output: both are kept.
    probedRun_ = context_.run(probed_.input, probed_.run);
    probedRead_ = readRounds(probed_.run, probedRun_.output, context_.strict);
    return probedInStep_ = ::inStep(probed_, probedRead_, context_.trust());
  }

  void judgedRight(std::size_t round) {
    for (const Behaviour behaviour : behavioursOfRound(reference_, input_, round))
      marks_.right[index(behaviour)] = true;
  }

  // The queue was in step at point - 1 and not at point: the round between
  // put it out, unless the queue was empty before, where the probes see no
  // place: then an insert after each empty point shows where it began.
  void chargeOutOfStep(std::size_t point) {
    std::size_t first = point;
    while (first > 1 && probedInStep_[first - 1] &&
           elementCount(reference_.steps[first - 1].before) == 0)
      --first;
    if (context_.trust().trusted[static_cast<std::size_t>(Probe::kPrintArray)])
      for (std::size_t at = first; at < point; ++at) {
        if (elementCount(reference_.steps[at].before) != 0) continue;
        const int marker = markerFor(reference_.steps[at].before);
        const std::string input = markerSession(reference_, input_, at, marker);
        const ReferenceRun reference = runReference(input);
        const RunResult run = context_.run(input, reference);
        const RoundsRead read = readRounds(reference, run.output, context_.strict);
        const std::size_t printout = at + 1;
        if (printout < read.rounds.size() && !read.rounds[printout].right) {
          Charge charge{
              behaviourOfRound(reference_, at - 1),
              at,
              ChargeReason::kQueue,
              ProbeEvidence{Probe::kPrintArray, std::string(referenceAnswer(reference, printout)),
                            std::string(read.rounds[printout].answer)},
              marker,
              ""};
          chargeLaidOut(at - 1, std::move(charge));
          return;
        }
      }
    chargeLaidOut(point - 1, {behaviourOfRound(reference_, point - 1), point, ChargeReason::kQueue,
                              evidenceAt(probed_, probedRead_, context_.trust(), point), 0, ""});
  }

  // A choice that is no number says so, then answers the empty test: when
  // only that answer is wrong, the empty test is. One that reads an
  // element's text, and that the program does not read as a choice at all,
  // is the element's fault: it did not leave the text there.
  void chargeRound(std::size_t round, ChargeReason reason, std::string_view answer,
                   bool layoutMayCause) {
    Behaviour behaviour = behaviourOfRound(reference_, round);
    if (reference_.steps[round].outcome == RoundOutcome::kChoiceNotANumber) {
      const std::string_view want = referenceAnswer(reference_, round);
      const std::string_view saysSo = want.substr(0, want.find('\n') + 1);
      if (answer.substr(0, saysSo.size()) == saysSo)
        behaviour = Behaviour::kEmptyTest;
      else if (readsTextOfBadElement(reference_, round) &&
               answer.substr(0, menu_text::kNotInteger.size()) != menu_text::kNotInteger)
        behaviour = Behaviour::kBadElement;
    }
    chargeLaidOut(round, {behaviour, round + 1, reason, std::nullopt, 0, ""}, layoutMayCause);
  }

  // A round laid out unusually is charged to layout when the program gets
  // the session right laid out plainly; else to what it does.
  void chargeLaidOut(std::size_t round, Charge charge, bool layoutMayCause = true) {
    if (layoutMayCause && unusualLayout(reference_, input_, round) && passesPlainly())
      charge.behaviour = Behaviour::kLayout;
    this->charge(std::move(charge));
  }

  bool passesPlainly() {
    if (!plainPasses_) {
      plainPasses_ = false;
      if (const std::optional<PlainSession> plain = plainLayout(reference_, input_)) {
        const RunResult run = context_.run(plain->input, plain->run);
        const RoundsRead read = readRounds(plain->run, run.output, context_.strict);
        plainPasses_ = exited(run) && read.promptRight &&
                       std::all_of(read.rounds.begin(), read.rounds.end(),
                                   [](const RoundRead& round) { return round.right; });
      }
    }
    return *plainPasses_;
  }

  void judgeExit(const RunResult& run) {
    std::string detail;
    if (run.value != reference_.status)
      detail = "your program exits with status " + std::to_string(run.value) +
               ", the reference with " + std::to_string(reference_.status);
    if (run.errorBytes > 0 && !context_.allowStderr)
      detail += (detail.empty() ? "" : "; and ") + std::string("your program writes to standard ") +
                "error, where the exercise writes nothing (--allow-stderr lets it)";
    if (!detail.empty())
      charge(
          {Behaviour::kEnd, reference_.steps.size(), ChargeReason::kEnd, std::nullopt, 0, detail});
  }

  void charge(Charge charge) {
    for (Charge& earlier : marks_.charges)
      if (earlier.behaviour == charge.behaviour) {
        if (charge.round < earlier.round) earlier = std::move(charge);
        return;
      }
    marks_.charges.push_back(std::move(charge));
  }

  std::string_view input_;
  const ReferenceRun& reference_;
  const ChargeContext& context_;
  SessionMarks& marks_;
  ProbedSession probed_;
  RunResult probedRun_;
  RoundsRead probedRead_;
  std::vector<bool> probedInStep_;
  std::optional<bool> plainPasses_;
};

// Rights only where nothing was charged; charges in round order.
void settle(SessionMarks* marks) {
  for (const Charge& charge : marks->charges) marks->right[index(charge.behaviour)] = false;
  std::stable_sort(marks->charges.begin(), marks->charges.end(),
                   [](const Charge& a, const Charge& b) { return a.round < b.round; });
}

}  // namespace

const Charge* SessionMarks::chargeOf(Behaviour behaviour) const {
  for (const Charge& charge : charges)
    if (charge.behaviour == behaviour) return &charge;
  return nullptr;
}

SessionMarks passedSession(const ReferenceRun& reference, std::string_view input) {
  SessionMarks marks;
  marks.tried = behavioursTried(reference, input);
  marks.right = marks.tried;
  return marks;
}

SessionMarks chargeSession(std::string_view input, const ReferenceRun& reference,
                           const RunResult& run, const ChargeContext& context) {
  SessionMarks marks;
  marks.tried = behavioursTried(reference, input);
  if (run.ending == RunResult::Ending::NotStarted) return marks;
  SessionCharger charger(input, reference, context, &marks);
  if (exited(run))
    charger.judgeRun(run, reference.steps.size());
  else
    charger.judgeStop(run);
  settle(&marks);
  return marks;
}

ProbeTrust probeTrust(const ChargeContext& context) {
  const std::string input = trustSession();
  const ReferenceRun reference = runReference(input);
  const RunResult run = context.run(input, reference);
  return trustFrom(reference, readRounds(reference, run.output, context.strict));
}
