// The corpus of bad input the rows name: pictures and clips good, cut
// short, odd or lying about their size, text files, folders, named pipes, a
// socket, VisageFind's start folders and scenescore's faulty sequences, all
// written at run time into one temporary folder.

#pragma once

#include "testkit/temp_dir.hpp"

#include <string>
#include <vector>

namespace corpus {

// The name under which VisageFind looks for its cascade in the folder it
// starts in.
inline const char* const kCascadeName = "haarcascade_frontalface_alt2.xml";

std::vector<char> fileBytes(const std::string& path);
void makeFifo(const std::string& path);

// Writes every file the rows name into `dir`.
void writeCorpus(const testkit::TempDir& dir);

}  // namespace corpus
