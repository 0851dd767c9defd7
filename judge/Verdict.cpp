#include "Verdict.h"

#include <utility>

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return "pass";
    case Verdict::Fail:
      return "fail";
    case Verdict::Timeout:
      return "timeout";
    case Verdict::OutputLimit:
      return "output-limit";
    case Verdict::Crash:
      return "crash";
    case Verdict::Error:
      return "error";
    case Verdict::CompileError:
      return "compile-error";
  }
  return "?";
}

void keepReference(Counterexample& example, ReferenceRun reference, bool strict) {
  example.reference = std::move(reference);
  example.difference = firstDifference(example.reference, example.actual, strict);
}
