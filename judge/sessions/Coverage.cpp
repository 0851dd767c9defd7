#include "sessions/Coverage.h"

#include <algorithm>
#include <map>

#include "Quoting.h"
#include "TestQueueMenu.h"

namespace {

std::string stateId(const TOura& queue) {
  return "front " + std::to_string(queue.front) + " with " + std::to_string(elementCount(queue)) +
         (elementCount(queue) == 1 ? " element" : " elements");
}

// Everything the default sessions reach, each item with the words that say
// it is missing.
std::vector<std::pair<std::string, std::string>> everyItem() {
  std::vector<std::pair<std::string, std::string>> items;
  for (const Answer& answer : menuAnswers())
    items.emplace_back(std::string("answer ") + answer.id,
                       std::string("give the answer \"") + visible(answer.text) + "\"");
  items.emplace_back("insert-into-full", "insert into a full queue");
  items.emplace_back("remove-from-empty", "remove from an empty queue");
  items.emplace_back("create-while-holding", "create the queue again while it holds elements");
  items.emplace_back("choice-no-number", "give a choice that is not a number");
  items.emplace_back("element-no-number", "give an element that is not a number");
  for (int front = 0; front < QSIZE; ++front)
    for (int count = 0; count < QSIZE; ++count) {
      TOura queue{front, (front + count) % QSIZE, {}};
      const std::string state = stateId(queue);
      items.emplace_back("state " + state, "reach the queue at " + state);
      items.emplace_back("order " + state, "print the queue in order (5) at " + state);
      items.emplace_back("array " + state, "print the array (6) at " + state);
    }
  return items;
}

}  // namespace

const std::vector<Answer>& menuAnswers() {
  using namespace menu_text;
  static const std::vector<Answer> answers = {
      {"create", kCreated, "creates the queue"},
      {"empty", kEmpty, "says the queue is empty"},
      {"not-empty", kNotEmpty, "says the queue is not empty"},
      {"full", kFull, "says the queue is full"},
      {"not-full", kNotFull, "says the queue is not full"},
      {"read-input", kReadInput, "asks for the element"},
      {"inserted", kInserted, "inserts it"},
      {"insert-full", kNotInserted, "says the queue is full and does not insert"},
      {"no-input", kNoInput, "says no element was read"},
      {"remove-empty", kNothingToRemove, "says the queue is empty and removes nothing"},
      {"no-number", kNotInteger, "says the choice is not a number"},
  };
  return answers;
}

std::vector<const Answer*> answersIn(std::string_view output) {
  std::vector<std::pair<std::size_t, const Answer*>> found;
  for (const Answer& answer : menuAnswers())
    for (std::size_t at = output.find(answer.text); at != std::string_view::npos;
         at = output.find(answer.text, at + 1))
      found.emplace_back(at, &answer);
  std::sort(found.begin(), found.end());
  std::vector<const Answer*> answers;
  answers.reserve(found.size());
  for (const auto& [at, answer] : found) answers.push_back(answer);
  return answers;
}

namespace {

// The answers a round gives, in the order it writes them.
std::vector<const char*> answersOf(const ReferenceStep& step) {
  const char* const emptyTest = step.answer ? "empty" : "not-empty";
  switch (step.outcome) {
    case RoundOutcome::kCreated:
      return {"create"};
    case RoundOutcome::kAnsweredEmpty:
      return {emptyTest};
    case RoundOutcome::kAnsweredFull:
      return {step.answer ? "full" : "not-full"};
    case RoundOutcome::kInserted:
      return {"read-input", "inserted"};
    case RoundOutcome::kRefusedFull:
      return {"read-input", "insert-full"};
    case RoundOutcome::kElementNotANumber:
      return {"read-input", "no-input"};
    case RoundOutcome::kNothingToRemove:
      return {"remove-empty"};
    case RoundOutcome::kChoiceNotANumber:
      return {"no-number", emptyTest};
    default:
      return {};
  }
}

}  // namespace

void Coverage::add(const ReferenceRun& run) {
  for (const ReferenceStep& step : run.steps) {
    if (step.outcome == RoundOutcome::kEndingChoice || step.outcome == RoundOutcome::kInputEnded)
      break;  // the last round only prompted
    for (const char* answer : answersOf(step)) reached_.insert(std::string("answer ") + answer);
    if (step.outcome == RoundOutcome::kRefusedFull) reached_.insert("insert-into-full");
    if (step.outcome == RoundOutcome::kNothingToRemove) reached_.insert("remove-from-empty");
    if (step.outcome == RoundOutcome::kChoiceNotANumber) reached_.insert("choice-no-number");
    if (step.outcome == RoundOutcome::kElementNotANumber) reached_.insert("element-no-number");
    if (step.outcome == RoundOutcome::kCreated && elementCount(step.before) > 0)
      reached_.insert("create-while-holding");
    reached_.insert("state " + stateId(step.before));
    reached_.insert("state " + stateId(step.after));
    if (step.outcome == RoundOutcome::kPrintedInOrder)
      reached_.insert("order " + stateId(step.before));
    if (step.outcome == RoundOutcome::kPrintedArray)
      reached_.insert("array " + stateId(step.before));
  }
}

std::vector<std::string> Coverage::missing() const {
  // Items of one family are said together: "print the array (6) at front 1
  // with 2 elements, and 23 more states".
  std::map<std::string, std::vector<std::string>> families;
  std::vector<std::string> order;
  for (const auto& [id, words] : everyItem()) {
    if (reached_.count(id)) continue;
    const std::size_t at = words.find(" at front ");
    const std::string family = at == std::string::npos ? words : words.substr(0, at);
    if (!families.count(family)) order.push_back(family);
    families[family].push_back(at == std::string::npos ? "" : words.substr(at + 4));
  }
  std::vector<std::string> sentences;
  for (const std::string& family : order) {
    const std::vector<std::string>& states = families[family];
    std::string sentence = "your sessions never " + family;
    if (!states.front().empty()) {
      sentence += " at " + states.front();
      if (states.size() > 1)
        sentence += ", nor in " + std::to_string(states.size() - 1) + " more states";
    }
    sentences.push_back(sentence);
  }
  return sentences;
}
