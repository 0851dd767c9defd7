// The menu in a web page, as a WebAssembly module with a C interface for the
// page's script (testqueue.js).
//
// A session is one run of the menu for as long as the page keeps it. The
// page hands over input as it comes (a line, or a slice of a long one) and
// never an end of input. When the menu has taken all it was given, its
// input buffer calls tq_wait_for_input, which Binaryen's Asyncify pass
// turns into a pause: the menu's stack is saved, the call that started or
// resumed the session returns, and the next one carries on where it
// stopped. So a line costs what its own bytes cost, and the core runs
// unchanged, as it does on a console.
//
// The session listens to the menu: each round it is told of becomes a step,
// noted in a few bytes, so that a million steps fit. A step's view is put
// together only when the page asks to see it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "MenuRound.h"
#include "ReleaseMark.h"
#include "TStoixeioyOuras.h"
#include "TestQueueMenu.h"
#include "ch6_QArray1.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

// The page's side of a pause: it returns at once, unwinding, and returns
// again, rewound, once more input has been handed over.
extern "C" __attribute__((import_module("env"), import_name("tq_wait_for_input"))) void
waitForInput();

namespace {

// The queue as the menu starts it (TestQueueMenu.cpp): as if created, every
// slot 0. The page draws it before the first choice.
constexpr TOura kStartQueue = {};

// What the program waits for next.
enum class WaitsFor : std::int32_t {
  kChoice,   // at its prompt, or inside the digits of a choice
  kElement,  // choice 3, at "Read input:"
  kNothing,  // the session has ended
};

// What the session notes of each round it draws as a step: 48 bytes.
struct StepRecord {
  std::uint32_t inputEnd;     // input taken by the end of the step
  std::uint32_t outputEnd;    // output written by then
  std::uint32_t unreadBegin;  // a failed read's text (MenuRound::unread)
  std::uint32_t unreadEnd;    //
  TSoura element;             // inserted, refused or removed
  TSoura slots[QSIZE];        // the queue after the step
  std::int8_t front;
  std::int8_t rear;
  std::uint8_t choice;  // as carried out (the ending one: Session::endedWith)
  RoundOutcome outcome;
  ReadFailure failure;
  bool answer;
};
static_assert(sizeof(StepRecord) == 48, "a step record stays small");

// One step as the page reads it: 32-bit fields, then element texts.
// testqueue.js names the fields in this order and checks their number.
struct StepView {
  std::int32_t choice;       // as carried out; -1 for step 0
  std::int32_t outcome;      // RoundOutcome; -1 for step 0
  std::int32_t answer;       // choices 1 and 2: 1 yes, 0 no
  std::int32_t inputBegin;   // the input the step took, [begin, end)
  std::int32_t inputEnd;     //
  std::int32_t outputBegin;  // what it wrote, its prompt first, [begin, end)
  std::int32_t outputEnd;    //
  std::int32_t badBegin;     // the input that was no number, [begin, end)
  std::int32_t badEnd;       //
  std::int32_t frontBefore;  // the markers before and after the step
  std::int32_t rearBefore;   //
  std::int32_t front;        //
  std::int32_t rear;         //
  std::int32_t changedSlot;  // the slot an insert wrote or a removal took from; -1: none
  std::int32_t count;        // elements in the queue after the step
  std::int32_t inQueue;      // bit i set: slot i holds one of them
  std::int32_t badKind;      // ReadFailure of the text at bad
  std::int32_t waitsFor;     // WaitsFor, once the step is done
  char value[12];            // the element inserted, refused or removed, as text
  char slots[QSIZE][12];     // each slot after the step, as text
};
constexpr std::size_t kViewIntFields = 18;
constexpr std::size_t kTextSize = sizeof(StepView::value);
static_assert(offsetof(StepView, value) == kViewIntFields * sizeof(std::int32_t),
              "the 32-bit fields come first, with no gap");
static_assert(sizeof(StepView) == kViewIntFields * 4 + (1 + QSIZE) * kTextSize,
              "the texts follow, one after another");
static_assert(kTextSize >= sizeof "-2147483648", "room for any element and its NUL");

// All input the page has handed over. Where it runs out, the menu pauses
// until the page hands over more.
class PageInput : public std::streambuf {
 public:
  // Room for size more bytes, which the page fills while the menu is paused.
  char* room(std::size_t size) {
    const std::size_t before = bytes_.size();
    bytes_.resize(before + size);
    return &bytes_[before];
  }
  std::size_t taken() const { return static_cast<std::size_t>(gptr() - eback()); }
  const std::string& bytes() const { return bytes_; }

 protected:
  int_type underflow() override {
    while (gptr() == egptr()) {
      // The page may move the bytes while the menu waits: keep an offset.
      const std::size_t at = eback() == nullptr ? 0 : taken();
      waitForInput();
      setg(bytes_.data(), bytes_.data() + at, bytes_.data() + bytes_.size());
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string bytes_;
};

// The menu's output, kept until the page takes it.
class PageOutput : public std::streambuf {
 public:
  PageOutput() { grow(4096); }
  const char* pending() const { return pbase(); }
  std::size_t pendingSize() const { return static_cast<std::size_t>(pptr() - pbase()); }
  std::size_t total() const { return taken_ + pendingSize(); }
  void take() {
    taken_ += pendingSize();
    setp(pbase(), epptr());
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    grow(bytes_.size() * 2);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

 private:
  void grow(std::size_t size) {
    const std::size_t used = pendingSize();
    bytes_.resize(size);
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    pbump(static_cast<int>(used));
  }

  std::string bytes_;
  std::size_t taken_ = 0;  // bytes the page has taken
};

// Where Asyncify keeps the paused menu's stack: the two pointers it reads,
// then the room they bound.
struct PauseArea {
  char* next;
  char* end;
  alignas(8) char room[16384];
};

struct Session final : RoundListener {
  PageInput input;
  PageOutput output;
  std::deque<StepRecord> steps;  // grows in blocks: no copy of a million records
  bool readsElement = false;     // the paused round is a choice 3's, at its element
  bool ended = false;
  std::int32_t endedWith = 0;  // the choice outside 0 to 6 that ended it
  StepView view;               // the step the page last asked for
  PauseArea pause;

  void choiceTaken(const MenuRound& round) override { readsElement = round.choice == 3; }
  void roundEnded(const MenuRound& round) override {
    readsElement = false;
    if (round.outcome == RoundOutcome::kEndingChoice ||
        round.outcome == RoundOutcome::kInputEnded) {
      ended = true;
      endedWith = round.choice;
    }
    // The ending choice is a step of its own, the queue unchanged; input
    // that ends before a choice (which the page never sends) is none.
    if (round.outcome == RoundOutcome::kInputEnded) return;
    StepRecord step{};
    step.inputEnd = static_cast<std::uint32_t>(round.input.end);
    step.outputEnd = static_cast<std::uint32_t>(round.output.end);
    step.unreadBegin = static_cast<std::uint32_t>(round.unread.begin);
    step.unreadEnd = static_cast<std::uint32_t>(round.unread.end);
    step.element = round.element;
    for (int i = 0; i < QSIZE; ++i) step.slots[i] = round.after.array[i];
    step.front = static_cast<std::int8_t>(round.after.front);
    step.rear = static_cast<std::int8_t>(round.after.rear);
    step.choice = static_cast<std::uint8_t>(round.choice);
    step.outcome = round.outcome;
    step.failure = round.failure;
    step.answer = round.answer;
    steps.push_back(step);
  }
};

TOura queueOf(const StepRecord& step) {
  TOura queue{step.front, step.rear, {}};
  for (int i = 0; i < QSIZE; ++i) queue.array[i] = step.slots[i];
  return queue;
}

// An element's text, as the element module writes it.
void elementText(char (&into)[kTextSize], TSoura element) {
  std::ostringstream out;
  TSoura_writeValue(out, element);
  const std::string text = out.str();
  into[text.copy(into, kTextSize - 1)] = '\0';
}

// The queue as the page draws it: each slot's text, which slots hold the
// elements (found by taking them out of a copy, oldest first) and how many.
void describeQueue(const TOura& queue, StepView* view) {
  view->front = queue.front;
  view->rear = queue.rear;
  for (int i = 0; i < QSIZE; ++i) elementText(view->slots[i], queue.array[i]);
  view->count = 0;
  view->inQueue = 0;
  TOura rest = queue;
  TSoura element;
  for (std::int32_t slot = rest.front; OuraApomakrynsh(&rest, &element); slot = rest.front) {
    view->inQueue |= 1 << slot;
    ++view->count;
  }
}

// What the paused menu waits for.
WaitsFor waitingFor(const Session& session) {
  if (session.ended) return WaitsFor::kNothing;
  return session.readsElement ? WaitsFor::kElement : WaitsFor::kChoice;
}

void viewStep(const Session& session, std::size_t index, StepView* view) {
  if (index > session.steps.size()) index = session.steps.size();
  *view = StepView{};
  view->choice = -1;
  view->outcome = -1;
  view->changedSlot = -1;
  view->badBegin = view->badEnd = -1;
  view->waitsFor = static_cast<std::int32_t>(index == session.steps.size() ? waitingFor(session)
                                                                           : WaitsFor::kChoice);
  if (index == 0) {
    view->frontBefore = kStartQueue.front;
    view->rearBefore = kStartQueue.rear;
    describeQueue(kStartQueue, view);
    return;
  }
  const StepRecord& step = session.steps[index - 1];
  const TOura before = index == 1 ? kStartQueue : queueOf(session.steps[index - 2]);
  const TOura after = queueOf(step);
  const bool ending = step.outcome == RoundOutcome::kEndingChoice;
  view->choice = ending ? session.endedWith : step.choice;
  view->inputBegin = index == 1 ? 0 : static_cast<std::int32_t>(session.steps[index - 2].inputEnd);
  view->inputEnd = static_cast<std::int32_t>(step.inputEnd);
  view->outputBegin =
      index == 1 ? 0 : static_cast<std::int32_t>(session.steps[index - 2].outputEnd);
  view->outputEnd = static_cast<std::int32_t>(step.outputEnd);
  view->frontBefore = before.front;
  view->rearBefore = before.rear;
  describeQueue(after, view);

  view->outcome = static_cast<std::int32_t>(step.outcome);
  view->answer = step.answer ? 1 : 0;
  if (step.failure != ReadFailure::kNone) {
    // The text that was no number takes the character that stopped the
    // read too, when no digit came before it: x or -x, but 99999999999.
    view->badKind = static_cast<std::int32_t>(step.failure);
    view->badBegin = static_cast<std::int32_t>(step.unreadBegin);
    view->badEnd = static_cast<std::int32_t>(step.unreadEnd) +
                   (step.failure == ReadFailure::kNotANumber ? 1 : 0);
  }
  switch (step.outcome) {
    case RoundOutcome::kInserted:
      view->changedSlot = before.rear;
      elementText(view->value, step.element);
      break;
    case RoundOutcome::kRefusedFull:
      elementText(view->value, step.element);
      break;
    case RoundOutcome::kRemoved:
      view->changedSlot = before.front;
      elementText(view->value, step.element);
      break;
    default:
      break;
  }
}

// Which kind of round a step was, for the page's code panel, which turns
// the kind into lines with counts the build took from the program under
// gcov: the outcome twice over, for the two ways a round of it can go (the
// answer of choices 1 and 2, and a print of the queue that has something
// to print).
std::int32_t roundKind(const StepRecord& step) {
  bool second = false;
  switch (step.outcome) {
    case RoundOutcome::kAnsweredEmpty:
    case RoundOutcome::kAnsweredFull:
    case RoundOutcome::kChoiceNotANumber:
      second = step.answer;
      break;
    case RoundOutcome::kPrintedInOrder:
      second = OuraKeni(queueOf(step)) == 0;
      break;
    default:
      break;
  }
  return 2 * static_cast<std::int32_t>(step.outcome) + (second ? 1 : 0);
}

}  // namespace

// The C interface, in the order of a session's life. The page runs one
// session per module instance, so that a session it drops leaves nothing
// paused behind in the next one.

EXPORT(tq_slot_count) std::int32_t tq_slot_count() { return QSIZE; }
EXPORT(tq_view_int_fields) std::int32_t tq_view_int_fields() { return kViewIntFields; }
EXPORT(tq_view_text_size) std::int32_t tq_view_text_size() { return kTextSize; }

// The menu's list of outcomes, by number: the page names steps with them.
EXPORT(tq_outcome_count) std::int32_t tq_outcome_count() { return kRoundOutcomes; }
EXPORT(tq_outcome_name) const char* tq_outcome_name(std::int32_t outcome) {
  return roundOutcomeName(static_cast<RoundOutcome>(outcome));
}

EXPORT(tq_session_new) Session* tq_session_new() {
  keepReleaseMark();
  return new (std::nothrow) Session;
}

// Where Asyncify may keep the paused menu: the pause area's two pointers.
EXPORT(tq_session_pause_area) PauseArea* tq_session_pause_area(Session* session) {
  return &session->pause;
}
EXPORT(tq_session_pause_room) std::int32_t tq_session_pause_room() {
  return sizeof(PauseArea::room);
}

// Room for size more bytes of input, for the page to fill before it resumes.
EXPORT(tq_session_input) char* tq_session_input(Session* session, std::size_t size) {
  return session->input.room(size);
}

// Starts the menu, or resumes it where it paused. Returns 0 when it waits
// for more input (paused), 1 when the session has ended.
EXPORT(tq_session_resume) std::int32_t tq_session_resume(Session* session) {
  std::istream in(&session->input);
  std::ostream out(&session->output);
  runTestMenu(in, out, session);
  return 1;
}

// Every byte handed over so far.
EXPORT(tq_session_input_bytes) const char* tq_session_input_bytes(const Session* session) {
  return session->input.bytes().data();
}
EXPORT(tq_session_input_size) std::size_t tq_session_input_size(const Session* session) {
  return session->input.bytes().size();
}

EXPORT(tq_session_ended_with) std::int32_t tq_session_ended_with(const Session* session) {
  return session->endedWith;
}

// Output written since the page last took it.
EXPORT(tq_session_output) const char* tq_session_output(const Session* session) {
  return session->output.pending();
}
EXPORT(tq_session_output_size) std::size_t tq_session_output_size(const Session* session) {
  return session->output.pendingSize();
}
EXPORT(tq_session_take_output) void tq_session_take_output(Session* session) {
  session->output.take();
}

// Steps: 0 is the queue before any choice, k the step of the k-th choice.
EXPORT(tq_session_step_count) std::size_t tq_session_step_count(const Session* session) {
  return session->steps.size();
}
EXPORT(tq_session_view) const StepView* tq_session_view(Session* session, std::size_t index) {
  viewStep(*session, index, &session->view);
  return &session->view;
}

// Where Undo cuts the input, to take back the last step whole: where the
// step before it ended, or where the last step ended when the menu has read
// more than white space since (a choice 3 waiting for its element, or a
// line handed over only in part). The ending choice is a step, so an ended
// session loses it. The cut may fall inside a line, when steps share one:
// the page then ends the kept input with a line end of its own, so that
// none of it waits unsent.
EXPORT(tq_session_undo_cut) std::size_t tq_session_undo_cut(const Session* session) {
  const std::string& all = session->input.bytes();
  const std::size_t count = session->steps.size();
  const std::size_t lastEnd = count == 0 ? 0 : session->steps.back().inputEnd;
  const bool partLine = !all.empty() && all.back() != '\n';
  if (!session->ended && (session->readsElement || partLine)) return lastEnd;
  return count > 1 ? session->steps[count - 2].inputEnd : 0;
}

// The kind of round step index was (roundKind); -1 for step 0.
EXPORT(tq_session_round_kind)
std::int32_t tq_session_round_kind(const Session* session, std::size_t index) {
  if (index == 0 || index > session->steps.size()) return -1;
  return roundKind(session->steps[index - 1]);
}

EXPORT(tq_session_free) void tq_session_free(Session* session) { delete session; }
