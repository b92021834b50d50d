// siren-city: the game's executable. Placeholder until the engine lands.
#include <cstdio>
int main() {
    std::puts("Siren City");
    return 0;
}
