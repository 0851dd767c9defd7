#ifndef CLASSFOLDER_H
#define CLASSFOLDER_H

// A class folder: one subfolder a student, named by it, holding the
// student's program, the one executable file in it, or else its one source
// file (Build.h). A folder with none or several says so instead, and so
// does an entry that is no folder.

#include <string>
#include <vector>

struct Submission {
  std::string student;  // the subfolder's name
  std::string program;  // its program or source; empty when there is a problem
  std::string problem;  // why there is no program to judge
};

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
