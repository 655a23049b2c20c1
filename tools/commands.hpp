#pragma once
// The subcommands of molvaren-tool. Each takes the arguments after its own
// name and returns the process exit status.

namespace tool {

struct Command {
    const char* name;
    const char* usage;    // arguments, shown in the help
    const char* summary;  // one line
    int (*run)(int argc, char** argv);
};

}  // namespace tool
