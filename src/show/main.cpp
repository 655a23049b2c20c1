// The show's entry point. SDL 1.2 may rename main to wrap it; run_show does
// all the work.
#include "show/show.hpp"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    return show::run_show();
}
