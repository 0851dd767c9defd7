#ifndef CLASSFOLDER_H
#define CLASSFOLDER_H

// A class folder: one subfolder a student, named by it, holding the
// student's program, the one executable file in it, or else its one source
// file (Build.h). A folder with none or several says so instead.

#include <string>
#include <vector>

struct Submission {
  std::string student;  // the subfolder's name
  std::string program;  // its program or source; empty when there is a problem
  std::string problem;  // why there is no program to judge
};

// The one program in a student's folder, named student.
Submission readSubmission(const std::string& folder, const std::string& student);

// Every subfolder of folder, in name order. Throws std::runtime_error when
// folder cannot be read.
std::vector<Submission> readClassFolder(const std::string& folder);

// The I-th of count equal parts of the class (from 1), whole students each,
// in name order: students i, i + count, ... would mix alphabets; parts of
// consecutive names keep each part's gradebook a slice of the whole.
std::vector<Submission> shardOf(const std::vector<Submission>& all, int index, int count);

#endif
