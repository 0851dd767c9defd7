#ifndef CLASSFOLDER_H
#define CLASSFOLDER_H

// A class folder: one subfolder a student, named by it. What a student's
// folder holds (or the one folder it holds, as a zip unpacks) says how
// the program is made:
//   a Makefile or CMakeLists.txt: built with it;
//   else one executable file: that program as it is;
//   else C or C++ sources: compiled together;
//   else one script (*.py, *.sh): run.
// Only names are looked at here; the files are read once copied (Intake.h).
// A folder that holds no program says why, and so does an entry that is no
// folder.

#include <string>
#include <vector>

enum class Making { kAsHandedIn, kSources, kMake, kCMake };

struct Submission {
  std::string student;  // the subfolder's name
  // The program or script to run, or the source to compile: a path named
  // by the teacher, or a name inside folder. Empty when there is a problem.
  std::string program;
  std::string problem;  // why there is no program to judge
  // The student's folder, copied whole before anything in it is read;
  // empty for a program named by the teacher.
  std::string folder;
  Making making = Making::kAsHandedIn;
  bool cxx = false;  // kSources: some are C++, so C++ links them
};

// A program the teacher names, as it is or as its one source.
Submission namedProgram(const std::string& program);

// The one program in a student's folder, named student.
Submission readSubmission(const std::string& folder, const std::string& student);

// Every entry of a class folder is a student, in name order: a subfolder's
// program, or, for anything else (a file, a link, a FIFO), why it holds
// none. Hidden entries (.name) are left out, and named.
struct ClassEntries {
  std::vector<Submission> students;
  std::vector<std::string> hidden;
};
// Throws std::runtime_error when folder cannot be read.
ClassEntries readClassFolder(const std::string& folder);

// The I-th of count equal parts of the class (from 1), whole students each,
// in name order: students i, i + count, ... would mix alphabets; parts of
// consecutive names keep each part's gradebook a slice of the whole.
std::vector<Submission> shardOf(const std::vector<Submission>& all, int index, int count);

#endif
