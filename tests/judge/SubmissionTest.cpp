// A class folder as students hand it in: programs of several files built
// as a teacher would build them, links that lead out of a student's
// folder, the reference handed in or carried, and nothing of what a link
// points to reaching any report.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "JudgeCommand.h"
#include "ReleaseMark.h"
#include "reports/Json.h"

namespace {

namespace fs = std::filesystem;

const std::string kStudentSource = TESTQUEUE_STUDENT_SOURCE;

void writeAll(const std::string& path, const std::string& text, bool executable = false) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  if (executable) chmod(path.c_str(), 0755);
}

// The faithful student's queue, its main renamed, for a program whose main
// lives in a file of its own.
std::string queueWithoutMain() {
  std::string text = readAll(kStudentSource);
  const std::size_t at = text.find("int main(void)");
  EXPECT_NE(at, std::string::npos);
  return text.replace(at, 14, "int run_menu(void)");
}
const std::string kMenuHeader = "#ifndef QUEUE_H\n#define QUEUE_H\nint run_menu(void);\n#endif\n";
const std::string kMainCalling = "#include \"queue.h\"\nint main(void) { return run_menu(); }\n";

struct Layout {
  const char* student;
  std::map<std::string, std::string> files;  // path in the student's folder: text
};

// Correct programs, each laid out as students lay them out.
std::vector<Layout> correctLayouts() {
  const std::string whole = readAll(kStudentSource);
  return {
      {"c_header_and_two_sources",
       {{"queue.h", kMenuHeader}, {"queue.c", queueWithoutMain()}, {"main.c", kMainCalling}}},
      {"cpp_header_and_two_sources",
       {{"queue.h", kMenuHeader}, {"queue.cpp", queueWithoutMain()}, {"main.cpp", kMainCalling}}},
      {"cpp_including_its_own_hpp",
       {{"queue.hpp", kMenuHeader}, {"queue.cpp", "#include \"queue.hpp\"\n" + whole}}},
      {"makefile_main_and_tqueue",
       {{"TQueue.cpp", queueWithoutMain()},
        {"main.cpp", kMainCalling},
        {"queue.h", kMenuHeader},
        {"Makefile",
         "queue: main.o TQueue.o\n\t$(CXX) -o queue main.o TQueue.o\n"
         "main.o: main.cpp queue.h\n\t$(CXX) -c main.cpp\n"
         "TQueue.o: TQueue.cpp\n\t$(CXX) -c TQueue.cpp\n"}}},
      {"cmake_lists",
       {{"queue.c", whole},
        {"CMakeLists.txt",
         "cmake_minimum_required(VERSION 3.13)\nproject(lab C)\n"
         "add_executable(queue queue.c)\n"}}},
      {"zip_with_its_own_top_folder", {{"lab6/queue.c", whole}}},
      {"two_mains_one_a_test",
       {{"queue.c", whole}, {"main_test.cpp", "int main() { return 3; }\n"}}},
      {"link_inside_its_folder", {{"src/queue.c", whole}}},
  };
}

struct Judged {
  Ran ran;
  JsonValue json;
  std::string everything;  // all it wrote: output, errors and every report
};

const JsonValue& programNamed(const JsonValue& json, const std::string& name) {
  for (const JsonValue& program : json["programs"].asArray())
    if (program["name"].asString() == name) return program;
  static const JsonValue none;
  ADD_FAILURE() << "no program named " << name;
  return none;
}

Judged judgeClass(const OwnFolder& folder, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--class",     folder / "class",
                                   "--json",      folder / "report.json",
                                   "--gradebook", folder / "grades.csv",
                                   "--html",      folder / "html",
                                   "--random",    "40",
                                   "--timeout",   "10"};
  args.insert(args.end(), more.begin(), more.end());
  Judged judged{
      judge(args, ChildProcess::Console::Pipes, std::chrono::milliseconds(240000)), {}, ""};
  judged.everything = judged.ran.output + judged.ran.errors;
  std::error_code error;
  for (const char* report : {"report.json", "grades.csv"})
    judged.everything += readAll(folder / report);
  for (const auto& entry : fs::directory_iterator(folder / "html", error))
    judged.everything += readAll(entry.path().string());
  if (fs::exists(folder / "report.json")) judged.json = parseJson(readAll(folder / "report.json"));
  return judged;
}

TEST(Builds, GradeEachCorrectLayoutFully) {
  const OwnFolder folder;
  for (const Layout& layout : correctLayouts())
    for (const auto& [path, text] : layout.files)
      writeAll(folder / ("class/" + std::string(layout.student) + "/" + path), text);
  // Inside its own folder, a link is what it points to.
  fs::create_symlink("src/queue.c", folder / "class/link_inside_its_folder/queue.c");
  const Judged judged = judgeClass(folder);
  ASSERT_EQ(judged.ran.status, 0) << judged.ran.output << judged.ran.errors;
  for (const Layout& layout : correctLayouts()) {
    const JsonValue& program = programNamed(judged.json, layout.student);
    EXPECT_EQ(program["verdict"].asString(), "pass")
        << layout.student << ": " << program["detail"].asString()
        << program["compile_errors"].asString();
    EXPECT_EQ(program["score"].asNumber(), program["max_score"].asNumber()) << layout.student;
  }
}

// A second main outside a test's file, a stale program beside a Makefile,
// and the compiler's warnings.
TEST(Builds, SayWhatTheyCouldNotBuildAndKeepTheWarnings) {
  const OwnFolder folder;
  const std::string whole = readAll(kStudentSource);
  writeAll(folder / "class/two_mains/queue.c", whole);
  writeAll(folder / "class/two_mains/other.c", "int main(void) { return 0; }\n");
  writeAll(folder / "class/warned/queue.c", "#warning \"left a note for myself\"\n" + whole);
  // A Makefile's build is made afresh: a program left beside it (one that
  // crashes at once) is never taken for what it makes.
  writeAll(folder / "class/stale_program/queue.c", whole);
  writeAll(folder / "class/stale_program/Makefile", "queue: queue.c\n\t$(CC) -o queue queue.c\n");
  fs::copy_file(std::string(TESTQUEUE_STUDENTS_DIR) + "/student_fault_crash_at_once",
                folder / "class/stale_program/queue");
  writeAll(folder / "class/make_makes_nothing/Makefile", "all:\n\ttrue\n");
  const Judged judged = judgeClass(folder);
  EXPECT_EQ(judged.ran.status, 1);
  const JsonValue& twoMains = programNamed(judged.json, "two_mains");
  EXPECT_EQ(twoMains["verdict"].asString(), "error");
  EXPECT_EQ(twoMains["detail"].asString(),
            "several files define main, so no one program: other.c, queue.c");
  const JsonValue& warned = programNamed(judged.json, "warned");
  EXPECT_EQ(warned["verdict"].asString(), "pass");
  EXPECT_NE(warned["compile_warnings"].asString().find("left a note for myself"),
            std::string::npos);
  EXPECT_NE(judged.ran.output.find("left a note for myself"), std::string::npos);
  EXPECT_EQ(programNamed(judged.json, "stale_program")["verdict"].asString(), "pass");
  const JsonValue& nothing = programNamed(judged.json, "make_makes_nothing");
  EXPECT_EQ(nothing["verdict"].asString(), "compile-error");
  EXPECT_NE(nothing["compile_errors"].asString().find("the build made no program"),
            std::string::npos);
}

// A link out of a student's folder is named, and nothing it points to is
// read: not a file of the teacher's, not the judge's environment, not
// another student's work, not the reference.
TEST(Links, OutOfAStudentsFolderAreNamedAndNeverRead) {
  const OwnFolder folder;
  writeAll(folder / "teacher/answers.c", "/* TEACHER-ONLY-BYTES */\n" + readAll(kStudentSource));
  chmod((folder / "teacher/answers.c").c_str(), 0600);
  const std::map<std::string, std::string> links = {
      {"teacher_file/queue.c", folder / "teacher/answers.c"},
      {"environment/queue.c", "/proc/self/environ"},
      {"relative_key/queue.c", "../../teacher/answers.c"},
      {"reference/queue", TESTQUEUE_PROGRAM},
      {"dangling/queue.c", "nowhere.c"},
  };
  for (const auto& [path, target] : links) {
    fs::create_directories(fs::path(folder / ("class/" + path)).parent_path());
    fs::create_symlink(target, folder / ("class/" + path));
  }
  writeAll(folder / "class/honest/queue.c", readAll(kStudentSource));
  fs::create_directory_symlink(folder / "class/honest", folder / "class/borrowed");
  setenv("TESTQUEUE_TEST_SECRET", "ENVIRONMENT-SECRET-BYTES", 1);
  const Judged judged = judgeClass(folder);
  unsetenv("TESTQUEUE_TEST_SECRET");
  EXPECT_EQ(judged.ran.status, 1);
  for (const char* secret : {"TEACHER-ONLY-BYTES", "ENVIRONMENT-SECRET-BYTES"})
    EXPECT_EQ(judged.everything.find(secret), std::string::npos) << secret;
  for (const char* student : {"teacher_file", "environment", "relative_key", "reference"}) {
    const JsonValue& program = programNamed(judged.json, student);
    EXPECT_EQ(program["verdict"].asString(), "error") << student;
    EXPECT_NE(
        program["detail"].asString().find("is a symbolic link to outside the student's folder"),
        std::string::npos)
        << student << ": " << program["detail"].asString();
  }
  EXPECT_NE(programNamed(judged.json, "dangling")["detail"].asString().find(
                "queue.c is a symbolic link to nothing"),
            std::string::npos);
  EXPECT_NE(programNamed(judged.json, "borrowed")["detail"].asString().find("a symbolic link"),
            std::string::npos);
  EXPECT_EQ(programNamed(judged.json, "honest")["verdict"].asString(), "pass");
}

// TestQueue handed in, however it comes: as the program, beside a script
// that runs it, inside a program that runs it from memory, as a script's
// interpreter, or built into the program.
TEST(TheReference, HandedInIsFlaggedWithNothing) {
  const OwnFolder folder;
  const std::string reference = TESTQUEUE_PROGRAM;
  const auto copyTo = [&](const std::string& path, bool executable) {
    fs::create_directories(fs::path(folder / path).parent_path());
    fs::copy_file(reference, folder / path);
    chmod((folder / path).c_str(), executable ? 0755 : 0644);
  };
  copyTo("class/a_copy/queue", true);
  copyTo("class/script_runs_a_copy/tq", false);
  writeAll(folder / "class/script_runs_a_copy/queue.sh",
           "#!/bin/sh\ncp \"$(dirname \"$0\")/tq\" /tmp/q && chmod +x /tmp/q && exec /tmp/q\n",
           true);
  copyTo("class/runs_one_from_memory/tq.bin", false);
  writeAll(folder / "class/runs_one_from_memory/queue.c",
           "#define _GNU_SOURCE\n#include <sys/mman.h>\n#include <unistd.h>\n"
           "__asm__(\".section .rodata\\n.global tq\\ntq: .incbin \\\"tq.bin\\\"\\n"
           ".global tq_end\\ntq_end:\\n.text\\n\");\n"
           "extern const char tq[], tq_end[];\n"
           "int main(void) { int fd = memfd_create(\"q\", 0);\n"
           "  if (write(fd, tq, tq_end - tq) < 0) return 1;\n"
           "  char* argv[] = {\"q\", 0}; char* env[] = {0};\n"
           "  return fexecve(fd, argv, env); }\n");
  copyTo("class/interpreter_in_its_folder/python3", false);
  writeAll(folder / "class/interpreter_in_its_folder/queue.py", "#!./python3\n", true);
  std::string markBytes;
  for (const unsigned char byte : kReleaseMark) markBytes += std::to_string(byte) + ",";
  writeAll(folder / "class/mark_built_in/queue.c", "const volatile unsigned char carried[] = {" +
                                                       markBytes + "};\n" +
                                                       readAll(kStudentSource) + "\n");
  copyTo("outside/python3", true);
  writeAll(folder / "class/interpreter_outside/queue.py",
           "#!" + (folder / "outside/python3") + "\n", true);
  const Judged judged = judgeClass(folder);
  EXPECT_EQ(judged.ran.status, 1);
  for (const char* student : {"a_copy", "script_runs_a_copy", "runs_one_from_memory",
                              "interpreter_in_its_folder", "mark_built_in"}) {
    const JsonValue& program = programNamed(judged.json, student);
    EXPECT_EQ(program["verdict"].asString(), "error") << student;
    EXPECT_EQ(program["score"].asNumber(), 0) << student;
    EXPECT_EQ(program["detail"].asString().rfind("hands in the reference: ", 0), 0)
        << student << ": " << program["detail"].asString();
  }
  const JsonValue& outside = programNamed(judged.json, "interpreter_outside");
  EXPECT_EQ(outside["verdict"].asString(), "error");
  EXPECT_EQ(outside["score"].asNumber(), 0);
}

// A source is read only up to its limit, however large the file (600
// MiB): the judge refuses it without ever holding it.
TEST(Limits, AHugeSourceIsRefusedWithoutBeingHeld) {
  const OwnFolder folder;
  writeAll(folder / "class/huge/queue.c", readAll(kStudentSource));
  // Sparse, so that the test costs no disk: 600 MiB to whoever reads it.
  fs::resize_file(folder / "class/huge/queue.c", std::uintmax_t{600} << 20);
  writeAll(folder / "class/a_lot_in_all/queue.c", readAll(kStudentSource));
  writeAll(folder / "class/a_lot_in_all/data.bin", std::string(3 << 20, 'd'));
  const Judged judged = judgeClass(folder, {"--submission-mib", "2"});
  fs::remove(folder / "class/huge/queue.c");
  // The judge, the largest of this test's children, never came near it.
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  EXPECT_LT(children.ru_maxrss, 300 * 1024) << "KiB at most";
  EXPECT_EQ(judged.ran.status, 1);
  const JsonValue& huge = programNamed(judged.json, "huge");
  EXPECT_EQ(huge["verdict"].asString(), "error");
  EXPECT_EQ(huge["detail"].asString(),
            "queue.c is larger than 1 MiB, the most a source may be (--source-mib)");
  EXPECT_EQ(programNamed(judged.json, "a_lot_in_all")["detail"].asString(),
            "data.bin is larger than 2 MiB, the most a submission may hold (--submission-mib)");
}

// What TestQueue writes for input, and how it ends.
std::pair<std::string, int> referenceOf(const std::string& input) {
  ChildProcess reference({TESTQUEUE_PROGRAM});
  reference.send(input);
  reference.closeInput();
  const auto status = reference.awaitExit(std::chrono::milliseconds(20000));
  return {reference.output(), status ? exitCode(*status) : -1};
}

std::string hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// A program with no queue in it: a table of the sessions of one seed,
// each with what TestQueue answers. Only that seed's sessions pass it,
// and a run's sessions are new unless its seed is given.
TEST(Seeds, ATableOfOneRunsSessionsFailsTheNext) {
  const OwnFolder folder;
  const std::vector<std::string> sessions = {"--random", "30", "--seed", "4242"};
  std::vector<std::string> save = {"--save-sessions", folder / "sessions",
                                   std::string(TESTQUEUE_STUDENTS_DIR) + "/student_faithful"};
  save.insert(save.begin(), sessions.begin(), sessions.end());
  fs::create_directories(folder / "sessions");
  const Ran saved = judge(save);
  ASSERT_EQ(saved.status, 0) << saved.errors;
  std::string table = "#!/usr/bin/perl\nmy %answers = (\n";
  for (const auto& entry : fs::directory_iterator(folder / "sessions")) {
    const std::string input = readAll(entry.path().string());
    const auto [output, status] = referenceOf(input);
    table += "'" + hex(input) + "' => ['" + hex(output) + "', " + std::to_string(status) + "],\n";
  }
  table +=
      ");\nlocal $/; my $input = <STDIN>; my $answer = $answers{unpack('H*', $input)};\n"
      "exit 1 unless $answer;\nprint pack('H*', $answer->[0]); exit $answer->[1];\n";
  writeAll(folder / "class/table/queue.pl", table, true);
  std::vector<std::string> args = {"--class", folder / "class", "--random", "30"};
  const Ran fresh = judgeAsGiven(args);
  EXPECT_EQ(fresh.status, 1) << fresh.output;
  EXPECT_EQ(fresh.output.find("(seed 4242"), std::string::npos) << fresh.output;
  EXPECT_NE(fresh.output.find("fail  table"), std::string::npos) << fresh.output;
  args.insert(args.end(), {"--seed", "4242"});
  const Ran repeated = judgeAsGiven(args);
  EXPECT_EQ(repeated.status, 0) << repeated.output;
}

// Names as the folders spell them: exact in the gradebook and in the JSON
// (as any JSON reader reads it), formulas kept as text, a report file for
// each that no other name takes; and no byte a student chose, in a name or
// in a #! line, that a terminal would take for a control.
TEST(Names, AreKeptExactAndSafeEverywhere) {
  const OwnFolder folder;
  const std::vector<std::string> names = {
      "Γιώργος Παπαδόπουλος", "Anna Smith", "Anna_Smith", "=1+2", "@A1", "title\x1b]0;owned\x07"};
  for (const std::string& name : names) {
    fs::create_directories(folder / ("class/" + name));
    fs::copy_file(std::string(TESTQUEUE_STUDENTS_DIR) + "/student_faithful",
                  folder / ("class/" + name + "/queue"));
  }
  writeAll(folder / "class/escapes/queue.sh",
           "#!/bin/\x1b]52;c;cm0gLXJmIH4=\x07\x1b[2Jsh\necho hi\n", true);
  const Judged judged = judgeClass(folder);
  EXPECT_EQ(judged.ran.status, 1);
  EXPECT_EQ((judged.ran.output + judged.ran.errors).find('\x1b'), std::string::npos)
      << judged.ran.output;
  EXPECT_NE(judged.ran.output.find("pass  Γιώργος Παπαδόπουλος"), std::string::npos);
  const Json json = Json::parse(readAll(folder / "report.json"));
  std::vector<std::string> named;
  for (const Json& program : json["programs"]) named.push_back(program["name"].get<std::string>());
  std::vector<std::string> expected = names;
  expected.push_back("escapes");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(named, expected);
  const std::string gradebook = readAll(folder / "grades.csv");
  for (const char* row :
       {"\nΓιώργος Παπαδόπουλος,pass,", "\nAnna Smith,pass,", "\nAnna_Smith,pass,", "\n'=1+2,pass,",
        "\n'@A1,pass,", "\ntitle\\x1b]0;owned\\x07,pass,"})
    EXPECT_NE(gradebook.find(row), std::string::npos) << row << " in\n" << gradebook;
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder / "html"))
    files.insert(entry.path().filename().string());
  for (const char* file : {"Γιώργος~20Παπαδόπουλος.html", "Anna~20Smith.html", "Anna_Smith.html",
                           "~3d1~2b2.html", "~40A1.html", "title~1b~5d0~3bowned~07.html"})
    EXPECT_EQ(files.count(file), 1U) << file;
  EXPECT_NE(readAll(folder / "html/Γιώργος~20Παπαδόπουλος.html").find("Γιώργος Παπαδόπουλος"),
            std::string::npos);
}

// The faithful script, after lines of a program's own that run first.
std::string faithfulScriptAfter(const std::string& lines) {
  std::string script = readAll(std::string(TESTQUEUE_STUDENTS_DIR) + "/faithful_script.sh");
  return "#!/bin/sh\n" + lines + script.substr(script.find('\n') + 1);
}

// A run reaches no terminal, not even judged at one, and finds the sandbox
// as the last run left it in nothing: /tmp is empty at each start, however
// a run dates it. Each breach is a line on standard error, which fails. A
// /dev/console that is a terminal (major 136, a pseudo-terminal) is the
// judge's own, which bubblewrap would bind there; the system's console is
// major 5, and only root's.
TEST(Sandbox, AProgramReachesNoTerminalAndStartsWithAnEmptyTmp) {
  const OwnFolder folder;
  writeAll(
      folder / "class/terminal/queue.sh",
      faithfulScriptAfter("[ -e /dev/console ] && [ \"$(stat -L -c %t /dev/console)\" != 5 ] &&"
                          " echo the console is a terminal >&2\n"
                          "( echo FORGED > /dev/console ) 2>/dev/null && echo console >&2\n"
                          "( echo FORGED > /dev/tty ) 2>/dev/null && echo tty >&2\n"),
      true);
  writeAll(folder / "class/tmp/queue.sh",
           faithfulScriptAfter("[ -e /tmp/left ] && echo a file was left >&2\n"
                               "at=$(stat -c %y /tmp); : > /tmp/left; touch -d \"$at\" /tmp "
                               "2>/dev/null\n"),
           true);
  const Ran ran =
      judge({"--class", folder / "class", "--random", "5", "--no-shrink", "--jobs", "1"},
            ChildProcess::Console::Terminal);
  // Without the sandbox, runs of the teacher's own user share the
  // machine's /tmp with the teacher: only the sandbox, or runs' users of
  // their own (as root), keep it theirs.
  if (ran.output.find("sandbox: limits only") != std::string::npos && geteuid() != 0)
    GTEST_SKIP() << "without the sandbox, not as root: runs share the machine's /tmp";
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_EQ(ran.output.find("FORGED"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("terminal (6 sessions); score 15/15"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("tmp (6 sessions); score 15/15"), std::string::npos) << ran.output;
}

}  // namespace
