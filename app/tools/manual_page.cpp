// Writes siren-city.6 at build time, from the tables that make --help.
#include <cstdio>
#include <fstream>

#include "app/cli.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: siren-city-manual OUT.6\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << siren::app::ManualPage();
    out.close();
    if (!out) {
        std::fprintf(stderr, "siren-city-manual: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
