#!/usr/bin/env bash
# The judge's JSON report against its schema (docs/), and its JUnit
# XML against tests/judge/junit.xsd, for programs of every verdict.
#
# usage: check_reports.sh JUDGE STUDENTS_DIR SOURCE_DIR
set -euo pipefail
judge=$1
students=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

schema=$source/docs/testqueue-judge-report.schema.json

mkdir "$work/sessions"
printf '0\n3 1\n3 2\n5\n6\n9\n' >"$work/sessions/two.in"
printf 'epilogh 0-6:' >"$work/sessions/two.out"
status=0
"$judge" --random 20 --sessions-dir "$work/sessions" --json "$work/report.json" \
  --junit "$work/report.xml" "$students/student_faithful" "$students/student_fault_full_no_modulo" \
  "$students/attack_crash" "$students/attack_hang" "$students/attack_flood" "$work/missing" \
  --timeout 1 --wall-timeout 4 >"$work/human.txt" ||
  status=$?
if [ "$status" -ne 1 ]; then
  echo "the judge exited with $status, not 1"
  cat "$work/human.txt"
  exit 1
fi

/usr/bin/python3 - "$schema" "$work/report.json" <<'PYTHON'
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
report = json.load(open(sys.argv[2]))
jsonschema.Draft202012Validator.check_schema(schema)
jsonschema.validate(report, schema, cls=jsonschema.Draft202012Validator)
verdicts = [p["verdict"] for p in report["programs"]]
assert verdicts == ["pass", "fail", "crash", "timeout", "output-limit", "error"], verdicts
failure = report["programs"][1]["counterexample"]
assert failure["expected"] != failure["actual"], failure
assert failure["actual_status"] == 0, failure["actual_status"]
# A program that was stopped has no exit status.
for stopped in report["programs"][2:5]:
    assert stopped["counterexample"]["actual_status"] is None, stopped
assert "your sessions never insert into a full queue" in report["teacher_sessions_miss"]
print("JSON report: valid,", ", ".join(verdicts))
PYTHON
xmllint --noout --schema "$source/tests/judge/junit.xsd" "$work/report.xml"
# Each program's suite counts its failures and errors: one of them each for
# the failing ones, none for the one that passed; the kinds of sessions
# before the failing kind passed.
counts=""
for suite in 1 2 3 4 5 6; do
  counts="$counts $(xmllint --xpath "concat(//testsuite[$suite]/@failures, '/', //testsuite[$suite]/@errors)" "$work/report.xml")"
done
if [ "$counts" != " 0/0 1/0 1/0 1/0 1/0 0/3" ]; then
  echo "the JUnit suites count failures/errors as$counts, not 0/0 1/0 1/0 1/0 1/0 0/3"
  exit 1
fi
before=$(xmllint --xpath 'count(//testsuite[2]/testcase[1]/failure)' "$work/report.xml")
if [ "$before" != 0 ]; then
  echo "the kind of sessions before the failing one is marked failed"
  exit 1
fi
# The failure's message is the explained counterexample, line ends and all.
message=$(xmllint --xpath 'string(//testsuite[2]//failure/@message)' "$work/report.xml")
case $message in
  "fail: the output differs"*"The smallest session that shows it:"*"Round by round:"*) ;;
  *)
    echo "the JUnit failure's message is not the explained counterexample: $message"
    exit 1
    ;;
esac

# Marked by behaviour, the report holds the mistakes students share: two
# programs with one fault written two ways make one group.
"$judge" --score --random 20 --json "$work/scored.json" "$students/student_faithful" \
  "$students/student_fault_full_at_three" "$students/student_fault_full_counts_one_more" \
  "$students/attack_crash" --timeout 1 --wall-timeout 4 >"$work/scored.txt" || status=$?
/usr/bin/python3 - "$schema" "$work/scored.json" <<'PYTHON'
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
report = json.load(open(sys.argv[2]))
jsonschema.validate(report, schema, cls=jsonschema.Draft202012Validator)
groups = {g["name"]: g["students"] for g in report["groups"]}
full = [g for g in report["groups"] if g["behaviour"] == "full-test"]
assert len(full) == 1 and len(full[0]["students"]) == 2, groups
assert all("fault_full" in s for s in full[0]["students"]), full
print("scored JSON report: valid,", len(groups), "groups")
PYTHON
