// molvaren-tool's capture as a program of its own, for the web build run with
// node: node molvaren-capture.js DATA_DIR OUTDIR [options]. The tool's other
// commands need libraries that the web build does not have; their parsers in
// cli.cpp come along unused.
#include "commands.hpp"

int main(int argc, char** argv) { return tool::capture_main(argc - 1, argv + 1, tool::run_capture); }
