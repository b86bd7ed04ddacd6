/* The idle bench's floor: a process that does nothing but sleep, as often as the client wakes.
 * Written in C against libc alone, so that a bare one is as small as a process gets (about
 * 1.3 MiB resident); given a size it first allocates and touches memory until it holds that
 * much resident, and touches none of it afterwards.
 * Usage: idle_sleeper <resident MiB, 0 for none> <period in microseconds> */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* The blocks escape here, so that no compiler drops them as unused. */
static void* volatile last_block;

static double resident_mib(void) {
    FILE* f = fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (!f) return -1;
    if (fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
    fclose(f);
    return (double)resident * 4096.0 / (1024.0 * 1024.0);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: idle_sleeper <resident MiB> <period us>\n");
        return 2;
    }
    const double mib = atof(argv[1]);
    const long period = atol(argv[2]);
    if (period <= 0 || period > 60L * 1000 * 1000) return 2;
    enum { kBlock = 256 * 1024 };
    /* Bounded: the client's size is tens of MiB; never more than 4 GiB. */
    for (int n = 0; n < 16384 && resident_mib() < mib; ++n) {
        char* b = malloc(kBlock);
        if (!b) break;
        memset(b, 1, kBlock);
        last_block = b;
    }
    const struct timespec pause = {period / 1000000, (period % 1000000) * 1000};
    for (;;) nanosleep(&pause, NULL);
}
