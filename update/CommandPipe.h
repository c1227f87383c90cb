// The output of a command that the system shell runs (popen), closed with
// pclose, which waits for the command's end, on every path.
#pragma once

#include <cstdio>
#include <memory>

struct PipeClose {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
};
using CommandPipe = std::unique_ptr<std::FILE, PipeClose>;
