#pragma once
#include <string>

// One thing wrong with the content: the file it is in, the entry, and what is wrong.
struct ContentProblem {
    std::string file;
    std::string entry;
    std::string message;

    std::string ToString() const { return file + ": " + entry + ": " + message; }
};
