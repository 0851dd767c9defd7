// Makes code.js, the code panel's data: the shown sources as they stand in
// src/, line by line, their functions, and for each kind of round of the
// menu the lines it runs, as gcov counts them in the native program. A
// round's counts are those of a session with the round, less those of the
// same session without it. Before writing, the module itself replays each
// session, and each must give the round it stands for, alone: so the table
// below can only pick sessions, never lines.
//
// usage: node web/derive-code.mjs ROOT SITE_FOLDER WORK_FOLDER [G++ [GCOV]]

import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { SHOWN_SOURCES, coverageProgram } from "./coverage.mjs";
import { loadTestQueue } from "./testqueue.js";

const [root, site, work, compiler = "g++", gcov = "gcov"] = process.argv.slice(2);
if (!root || !site || !work) {
  console.error("usage: node derive-code.mjs ROOT SITE_FOLDER WORK_FOLDER [G++ [GCOV]]");
  process.exit(2);
}

const FULL = "3\n1\n3\n2\n3\n3\n3\n4\n";
const ONE = "3\n5\n";

// Each kind of round: its outcome, which way it went (see roundKind in
// TestQueueWeb.cpp), a session that leads to it, and the round's line.
const ROUNDS = [
  ["created", 0, "", "0\n"],
  ["answeredEmpty", 1, "", "1\n"],
  ["answeredEmpty", 0, ONE, "1\n"],
  ["answeredFull", 1, FULL, "2\n"],
  ["answeredFull", 0, "", "2\n"],
  ["inserted", 0, "", "3\n5\n"],
  ["refusedFull", 0, FULL, "3\n5\n"],
  ["elementNotANumber", 0, "", "3\n99999999999\n"],
  ["removed", 0, ONE, "4\n"],
  ["nothingToRemove", 0, "", "4\n"],
  ["printedInOrder", 0, "", "5\n"],
  ["printedInOrder", 1, ONE, "5\n"],
  ["printedArray", 0, "", "6\n"],
  ["choiceNotANumber", 1, "", "x\n"],
  ["choiceNotANumber", 0, ONE, "x\n"],
  ["endingChoice", 0, "", "9\n"],
];

const encoder = new TextEncoder();
const program = await loadTestQueue(readFileSync(join(site, "testqueue.wasm")));

// The module's word on the session after base and step: step made one
// step more, a round of the kind.
async function checkRound([outcome, which, base, step]) {
  const sessionOf = async (input) => {
    const session = await program.startSession();
    session.send(new Uint8Array(0)); // to its first prompt
    session.send(encoder.encode(input));
    return session;
  };
  const before = (await sessionOf(base)).stepCount;
  const session = await sessionOf(base + step);
  if (
    session.stepCount !== before + 1 ||
    session.roundOf(session.stepCount) !== `${outcome}/${which}`
  )
    throw new Error(`${JSON.stringify(base + step)} is not one round of ${outcome}/${which}`);
}

const coverage = coverageProgram({ root, folder: work, compiler, gcov });
const roundLines = {};
for (const round of ROUNDS) {
  await checkRound(round);
  const [outcome, which, base, step] = round;
  const without = coverage.run(encoder.encode(base));
  const withIt = coverage.run(encoder.encode(base + step));
  const lines = {};
  for (const [file, counts] of withIt) {
    const grown = {};
    for (const [line, count] of counts) {
      const more = count - (without.get(file).get(line) ?? 0);
      if (more !== 0) grown[line] = more;
    }
    lines[file] = grown;
  }
  roundLines[`${outcome}/${which}`] = lines;
}

const functions = coverage.functions();
const sources = SHOWN_SOURCES.map((file) => {
  const text = readFileSync(join(root, "src", file), "utf8");
  const lines = text.split("\n");
  if (lines[lines.length - 1] === "") lines.pop();
  return { file, lines, functions: functions.get(file) ?? [] };
});

writeFileSync(
  join(site, "code.js"),
  "// The code panel's data, made by derive-code.mjs from the sources and the\n" +
    "// program under gcov.\n\n" +
    `export const SOURCES = ${JSON.stringify(sources)};\n\n` +
    `export const ROUND_LINES = ${JSON.stringify(roundLines)};\n`,
);
