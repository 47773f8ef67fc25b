// A program of its own for the paste tests: sends the paste keys once, as
// the clipboard history's worker does, so that a test can kill it while it
// does. Exits with 0 when the keys went.
#include "platform/keysimulation.h"

int main()
{
    return platform::keySimulation()->sendPaste() ? 0 : 1;
}
